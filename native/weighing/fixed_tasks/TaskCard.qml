import QtQuick
import Morvenkast.Weighing

// One task of the list: name, number and article, its state, batch and marking date, the
// printed and planned quantities and a progress bar. A tap opens the task's detail.
Rectangle {
    id: card
    required property RootState root
    required property int index
    // One row of the runtime's task list (a map with the row's fields).
    required property var modelData
    readonly property string product_name: modelData.product_name ?? ""
    readonly property string article: modelData.article ?? ""
    readonly property string batch_number: modelData.batch_number ?? ""
    readonly property string marking_date: modelData.marking_date ?? ""
    readonly property string printed_text: modelData.printed_text ?? ""
    readonly property string planned_text: modelData.planned_text ?? ""
    readonly property string status: modelData.status ?? ""
    readonly property int job_id: modelData.job_id ?? 0
    readonly property real progress: modelData.progress ?? 0
    readonly property bool completed: modelData.completed ?? false

    readonly property bool short_: root.short_window
    readonly property bool selected: job_id === root.task_detail_id
    readonly property bool in_progress: !completed && status === "in_progress"
    readonly property real inset: short_ ? 8 : 10

    objectName: "task_card_frame"
    Accessible.role: Accessible.Button
    Accessible.ignored: ModalCover.covers(card)
    Accessible.name: product_name
    Accessible.onPressAction: if (enabled && visible && touch.enabled) open_detail()

    function open_detail() {
        root.task_detail_open = true
        root.print_jobs_refresh(index)
    }
    height: short_ ? 106 : 122
    radius: 16
    border.width: selected ? 2 : 1
    border.color: selected ? "#10b981" : "#e5e5e5"
    color: selected ? "#ecfdf5" : touch.pressed ? "#d1fae5" : touch.containsMouse ? "#f5f5f5"
                                                                                  : "#fafafa"

    Rectangle {
        x: card.inset
        y: card.inset + ((card.short_ ? 54 : 60) - height) / 2
        width: card.short_ ? 36 : 40
        height: width
        radius: width / 2
        color: card.selected ? "#a7f3d0" : "#ffffff"
        Icon {
            anchors.centerIn: parent
            width: 20
            height: 20
            name: "clipboard"
            color: card.selected ? "#047857" : "#737373"
        }
    }
    Column {
        x: card.inset + (card.short_ ? 36 : 40) + 10
        y: card.inset
        width: card.width - x - card.inset - (card.short_ ? 76 : 86) - 10
        spacing: 2
        TextLabel {
            Accessible.ignored: true
            objectName: "task_title_text"
            width: parent.width
            height: card.short_ ? 30 : 36
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            text: card.product_name
            color: "#171717"
            font.pixelSize: card.short_ ? 12 : 13
            font.weight: 750
        }
        TextLabel {
            objectName: "task_subtitle_text"
            width: parent.width
            text: "#" + card.job_id + " · " + card.root.task_article_text + " "
                  + (card.article === "" ? "—" : card.article)
            color: "#737373"
            font.pixelSize: card.short_ ? 9 : 10
        }
    }
    Rectangle {
        objectName: "task_status_badge"
        x: card.width - card.inset - width
        y: card.inset + (card.short_ ? 13 : 16)
        width: card.short_ ? 76 : 86
        height: 28
        radius: 14
        color: card.completed ? "#d1fae5" : card.in_progress ? "#fffbeb" : "#e5e5e5"
        TextLabel {
            objectName: "task_status_text"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 8)
            text: card.completed ? card.root.task_state_completed_text
                : card.in_progress ? card.root.task_state_in_progress_text
                                   : card.root.task_state_waiting_text
            color: card.completed ? "#047857" : card.in_progress ? "#b45309" : "#525252"
            font.pixelSize: card.short_ ? 8 : 9
            font.weight: 750
        }
    }
    TextLabel {
        objectName: "task_batch_text"
        x: card.inset
        y: card.inset + (card.short_ ? 54 : 60) + (card.short_ ? 4 : 6)
        width: (card.width - 2 * card.inset) * 0.6
        text: card.root.task_batch_text + " " + (card.batch_number === "" ? "—" : card.batch_number)
              + " · " + card.marking_date
        color: "#525252"
        font.pixelSize: card.short_ ? 8 : 9
    }
    TextLabel {
        objectName: "task_count_text"
        x: card.width - card.inset - width
        y: card.inset + (card.short_ ? 54 : 60) + (card.short_ ? 4 : 6)
        width: (card.width - 2 * card.inset) * 0.4
        horizontalAlignment: Text.AlignRight
        text: card.printed_text + " / " + card.planned_text
        color: "#171717"
        font.pixelSize: card.short_ ? 9 : 10
        font.weight: 700
    }
    Rectangle {
        x: card.inset
        y: card.height - card.inset - height
        width: card.width - 2 * card.inset
        height: 8
        radius: 4
        color: "#e5e5e5"
        clip: true
        Rectangle {
            objectName: "task_progress_fill"
            width: parent.width * Math.max(0, Math.min(1, card.progress))
            height: parent.height
            radius: 4
            color: card.completed ? "#10b981" : "#f59e0b"
        }
    }
    MouseArea {
        id: touch
        objectName: "task_card_touch"
        anchors.fill: parent
        hoverEnabled: true
        enabled: !card.root.print_tasks_busy
        onClicked: card.open_detail()
    }
}
