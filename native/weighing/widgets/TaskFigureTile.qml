import QtQuick
import Morvenkast.Weighing

// A large figure of a print task (planned, printed, remaining) with its title and note,
// centred as one block.
Rectangle {
    id: tile
    property string title: ""
    property string value: ""
    property string note: ""
    property color accent: "#171717"
    property bool compact: false
    readonly property real inset: compact ? 8 : 10

    height: compact ? 92 : 108
    color: "#ffffff"
    border.width: 1
    border.color: "#e5e5e5"
    radius: 16

    Column {
        x: tile.inset
        width: tile.width - 2 * tile.inset
        anchors.verticalCenter: parent.verticalCenter
        spacing: tile.compact ? 3 : 4
        TextLabel {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: tile.title
            color: "#737373"
            font.pixelSize: tile.compact ? 9 : 10
            font.weight: 750
            font.letterSpacing: 0.55
        }
        TextLabel {
            objectName: tile.objectName ? tile.objectName + "Value" : ""
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: tile.value
            color: tile.accent
            font.family: "Consolas"
            font.pixelSize: tile.compact ? 24 : 29
            font.weight: 800
        }
        TextLabel {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: tile.note
            color: tile.accent
            font.pixelSize: tile.compact ? 9 : 10
            font.weight: 700
        }
    }
}
