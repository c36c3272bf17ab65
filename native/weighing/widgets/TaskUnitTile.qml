import QtQuick
import Morvenkast.Weighing

// The unit of a print task: a green pictogram box and three short lines beside it.
Rectangle {
    id: tile
    property string title: ""
    property string value: ""
    property string note: ""
    property string icon: ""
    property bool compact: false
    readonly property real box: compact ? 28 : 32
    readonly property real inset: compact ? 7 : 9
    readonly property real gap: compact ? 6 : 8

    height: compact ? 48 : 58
    color: "#fafafa"
    border.width: 1
    border.color: "#e5e5e5"
    radius: 14

    Rectangle {
        x: tile.inset
        y: (tile.height - tile.box) / 2
        width: tile.box
        height: tile.box
        radius: tile.compact ? 8 : 9
        color: "#d1fae5"
        Icon {
            readonly property real side: tile.compact ? 16 : 18
            x: (tile.box - side) / 2
            y: (tile.box - side) / 2
            width: side
            height: side
            name: tile.icon
            color: "#047857"
        }
    }
    Column {
        x: tile.inset + tile.box + tile.gap
        width: Math.max(tile.width - x - tile.inset, 0)
        anchors.verticalCenter: parent.verticalCenter
        spacing: 1
        TextLabel {
            width: parent.width
            text: tile.title
            color: "#737373"
            font.pixelSize: tile.compact ? 7 : 8
            font.weight: 750
            font.letterSpacing: 0.35
        }
        TextLabel {
            objectName: tile.objectName ? tile.objectName + "Value" : ""
            width: parent.width
            text: tile.value
            color: "#171717"
            font.family: "Consolas"
            font.pixelSize: tile.compact ? 11 : 13
            font.weight: 800
        }
        TextLabel {
            width: parent.width
            text: tile.note
            color: "#737373"
            font.pixelSize: tile.compact ? 7 : 8
            font.weight: 650
        }
    }
}
