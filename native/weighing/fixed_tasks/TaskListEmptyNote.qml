import QtQuick
import Morvenkast.Weighing

// What an empty tab of the task list shows: the clipboard picture over a message naming the
// tab, centred together in a fixed 180 px block; a message that wraps pushes the picture up.
Item {
    id: note
    objectName: "TaskListEmptyNote"
    required property RootState root

    height: 180

    Column {
        width: note.width
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        CenteredIconBound {
            objectName: "TaskListEmptyIcon"
            width: parent.width
            size: 44
            source: "clipboard"
        }
        TextLabel {
            objectName: "TaskListEmptyNoteText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            elide: Text.ElideNone
            text: note.root.tasks_show_completed ? note.root.tasks_no_completed_text
                                                 : note.root.tasks_no_active_text
            color: "#525252"
            font.pixelSize: 14
            font.weight: 650
        }
    }
}
