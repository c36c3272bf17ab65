import QtQuick
import Morvenkast.Weighing

// The header of the open task: back to the list, the title with the task's name, and the
// refresh button (a matching gap on narrow windows keeps the title centred).
Item {
    id: header
    required property RootState root

    readonly property real side_width: root.narrow_window ? 168 : 200

    ActionButton {
        objectName: "TaskBackButton"
        width: header.side_width
        height: 48
        style: "plain"
        caption: "‹ " + header.root.task_back_text
        enabled_flag: !header.root.print_tasks_busy
        onClicked: {
            header.root.task_detail_open = false
            header.root.task_list_scroll = 0
        }
    }
    Column {
        x: header.side_width + 12
        width: header.width - 2 * (header.side_width + 12)
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        TextLabel {
            objectName: "TaskDetailHeaderTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: header.root.task_marking_text
            color: "#171717"
            font.pixelSize: header.root.narrow_window ? 21 : 25
            font.weight: 750
        }
        TextLabel {
            objectName: "TaskDetailHeaderSubtitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: header.root.task_detail_title
            color: "#737373"
            font.pixelSize: 11
        }
    }
    Loader {
        x: header.width - 200
        active: !header.root.narrow_window
        sourceComponent: ActionButton {
            objectName: "TaskRefreshButton"
            width: 200
            height: 48
            style: "plain"
            caption: header.root.tasks_refresh_text
            enabled_flag: !header.root.print_tasks_busy
            onClicked: header.root.read_server_jobs()
        }
    }
}
