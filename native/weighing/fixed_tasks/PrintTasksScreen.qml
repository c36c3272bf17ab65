import QtQuick
import Morvenkast.Weighing

// Page 6: the server's print tasks. In list mode the header with the tabs and the task list;
// in detail mode the detail header and the open task's card. List and detail never show side
// by side: whichever is shown takes the full width of the column.
Rectangle {
    id: screen
    required property RootState root

    readonly property bool detail: root.task_detail_open
    readonly property real row_spacing: root.narrow_window ? 10 : 14
    readonly property real header_height: !detail && root.narrow_window ? 106 : 62
    readonly property real area_width: width - 2 * root.content_padding
    readonly property real inner_width: Math.min(area_width, root.wide_window ? 1440 : 1180)
    readonly property real frame_x: root.content_padding + (area_width - inner_width) / 2
    readonly property real body_y: root.content_padding + header_height + row_spacing
    readonly property real body_height: Math.max(0, height - body_y - root.content_padding)

    color: "#fafafa"

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }

    Loader {
        x: screen.frame_x
        y: screen.root.content_padding
        width: screen.inner_width
        height: screen.header_height
        active: !screen.detail && !screen.root.narrow_window
        sourceComponent: PrintTasksHeader { objectName: "PrintTasksHeader"; root: screen.root }
    }
    Loader {
        x: screen.frame_x
        y: screen.root.content_padding
        width: screen.inner_width
        height: screen.header_height
        active: !screen.detail && screen.root.narrow_window
        sourceComponent: PrintTasksHeader {
            objectName: "PrintTasksHeaderAlt"
            root: screen.root
            stacked: true
        }
    }
    Loader {
        x: screen.frame_x
        y: screen.root.content_padding
        width: screen.inner_width
        height: screen.header_height
        active: screen.detail
        sourceComponent: TaskDetailHeader { objectName: "TaskDetailHeader"; root: screen.root }
    }
    Loader {
        x: screen.frame_x
        y: screen.body_y
        width: screen.inner_width
        height: screen.body_height
        active: !screen.detail
        sourceComponent: TaskList { objectName: "TaskList"; root: screen.root }
    }
    Loader {
        x: screen.frame_x
        y: screen.body_y
        width: screen.inner_width
        height: screen.body_height
        active: screen.detail
        sourceComponent: Item {
            id: host
            objectName: "TaskDetailHost"
            CardShadow {
                target: hostCard
                radius: 20
                blur: 14
                offset_y: 3
                argb: "0b000000"
            }
            Rectangle {
                id: hostCard
                objectName: "TaskDetailCard"
                anchors.fill: parent
                color: "#ffffff"
                radius: 20
                border.width: 1
                border.color: "#e5e5e5"
                Loader {
                    anchors.fill: parent
                    active: screen.root.task_detail_id <= 0
                    sourceComponent: TaskDetailPlaceholder {
                        objectName: "TaskDetailPlaceholder"
                        root: screen.root
                    }
                }
                Loader {
                    anchors.fill: parent
                    active: screen.root.task_detail_id > 0
                    sourceComponent: TaskDetail { objectName: "TaskDetail"; root: screen.root }
                }
            }
        }
    }
}
