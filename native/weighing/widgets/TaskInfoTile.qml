import QtQuick
import Morvenkast.Weighing

// A small fact of a print task (batch, marking date) with its title, centred as one block.
Rectangle {
    id: tile
    property string title: ""
    property string value: ""
    property color accent: "#171717"
    property bool compact: false

    height: compact ? 50 : 58
    color: "#fafafa"
    border.width: 1
    border.color: "#e5e5e5"
    radius: 14

    Column {
        x: 9
        width: tile.width - 18
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        TextLabel {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: tile.title
            color: "#737373"
            font.pixelSize: tile.compact ? 8 : 9
            font.weight: 750
            font.letterSpacing: 0.45
        }
        TextLabel {
            objectName: tile.objectName ? tile.objectName + "Value" : ""
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: tile.value
            color: tile.accent
            font.pixelSize: tile.compact ? 11 : 12
            font.weight: 700
        }
    }
}
