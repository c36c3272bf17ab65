import QtQuick
import Morvenkast.Weighing

// The task list card: its title with the count and the busy marker, the cards of the shown
// tab (or the note that the tab is empty), and the "▲"/"▼" buttons for gloved hands once four
// or more tasks are listed. The scroll position lives in the root (0 at the top, negative
// further down), so it survives a trip to the detail and back.
Item {
    id: list
    required property RootState root

    readonly property real padding: root.short_window ? 10 : 12
    readonly property int rows: root.print_task_rows.length
    readonly property bool buttons_shown: rows >= 4
    readonly property real body_height: height - 2 * padding - 44
    readonly property real step: root.short_window ? 180 : 208
    readonly property real visible_height: view.height
    readonly property real content_height: Math.max(view.height, content.implicitHeight)

    CardShadow {
        target: frame
        radius: 20
        blur: 14
        offset_y: 3
        argb: "0b000000"
    }
    Rectangle {
        id: frame
        anchors.fill: parent
        color: "#ffffff"
        radius: 20
        border.width: 1
        border.color: "#e5e5e5"

        TextLabel {
            objectName: "TaskListTitle"
            x: list.padding
            y: list.padding
            width: parent.width - 2 * list.padding - (marker_cell.active ? marker_cell.width : 0)
            height: 36
            verticalAlignment: Text.AlignVCenter
            text: list.root.tasks_header_text + " · " + list.rows
            color: "#171717"
            font.pixelSize: 14
            font.weight: 750
        }
        // The busy dot takes only its own width at the row's end, so the title keeps the rest.
        // The Loader takes the dot's own size; an idle list gives the dot no room.
        Loader {
            id: marker_cell
            x: parent.width - list.padding - (active ? width : 0)
            y: list.padding
            active: list.root.print_tasks_busy
            visible: active
            sourceComponent: TextLabel {
                objectName: "TaskListMarker"
                height: 36
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideNone
                text: "●"
                color: "#10b981"
                font.pixelSize: 14
            }
        }
        Flickable {
            id: view
            objectName: "TaskListView"
            x: list.padding
            y: list.padding + 44
            width: parent.width - 2 * list.padding
            height: Math.max(50, list.body_height - (list.buttons_shown ? 52 + 7 : 0))
            clip: true
            contentWidth: width
            contentHeight: list.content_height
            boundsBehavior: Flickable.StopAtBounds
            contentY: -list.root.task_list_scroll
            onContentYChanged: {
                if (list.root.task_list_scroll !== -contentY)
                    list.root.task_list_scroll = -contentY
            }

            Column {
                id: content
                width: view.width
                spacing: 8
                // An unloaded Loader keeps the height of the note it held: hidden, the column
                // leaves it out, so the first card stands at the top.
                Loader {
                    width: parent.width
                    active: list.rows === 0
                    visible: active
                    sourceComponent: TaskListEmptyNote {
                        width: parent ? parent.width : 0
                        root: list.root
                    }
                }
                Repeater {
                    model: list.root.print_task_rows
                    TaskCard {
                        width: content.width
                        root: list.root
                    }
                }
            }
        }
        Loader {
            x: list.padding
            y: view.y + view.height + 7
            width: view.width
            height: 52
            active: list.buttons_shown
            sourceComponent: Item {
                objectName: "TaskListScrollButtons"
                Row {
                    anchors.centerIn: parent
                    spacing: 10
                    ScrollArrowButton {
                        objectName: "TaskListScrollUp"
                        width: 52
                        height: 52
                        text: "▲"
                        enabled_flag: list.root.task_list_scroll < 0
                        onClicked: list.root.task_list_scroll = Math.min(list.root.task_list_scroll + list.step, 0)
                    }
                    ScrollArrowButton {
                        objectName: "TaskListScrollDown"
                        width: 52
                        height: 52
                        text: "▼"
                        enabled_flag: list.content_height > list.visible_height
                                      && list.root.task_list_scroll > list.visible_height - list.content_height
                        onClicked: list.root.task_list_scroll = Math.max(list.root.task_list_scroll - list.step,
                                                                         list.visible_height - list.content_height)
                    }
                }
            }
        }
    }
}
