import QtQuick
import Morvenkast.Weighing

// What the detail card shows while no task is open.
Item {
    id: placeholder
    required property RootState root

    Column {
        width: parent.width
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        Item {
            width: parent.width
            height: 58
            Icon {
                anchors.centerIn: parent
                width: 40
                height: 40
                name: "clipboard"
                color: "#a3a3a3"
            }
        }
        TextLabel {
            objectName: "TaskSelectHint"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            elide: Text.ElideNone
            text: placeholder.root.task_select_hint_text
            color: "#737373"
            font.pixelSize: 15
        }
    }
}
