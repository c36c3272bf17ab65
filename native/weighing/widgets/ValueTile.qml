import QtQuick
import Morvenkast.Weighing

// A label and its value on one line over a thin divider; the width beyond what both texts need
// goes 5:6 to label and value, and the value stays flush right.
Item {
    id: tile
    property string label: ""
    property string value: ""
    property color value_color: "#171717"
    property bool compact: false

    height: compact ? 24 : 28

    BoxLayout {
        id: cells
        size: tile.width
        spacing: 8
        preferreds: [label_text.implicitWidth, value_text.implicitWidth]
        stretches: [5, 6]
    }
    Rectangle {
        y: tile.height - 1
        width: tile.width
        height: 1
        color: "#e5e5e5"
    }
    TextLabel {
        id: label_text
        objectName: tile.objectName ? tile.objectName + "Label" : ""
        x: cells.positions[0] ?? 0
        width: cells.sizes[0] ?? 0
        height: tile.height
        verticalAlignment: Text.AlignVCenter
        text: tile.label
        color: "#525252"
        font.pixelSize: tile.compact ? 13 : 14
        font.weight: 500
    }
    TextLabel {
        id: value_text
        objectName: tile.objectName ? tile.objectName + "Value" : ""
        x: cells.positions[1] ?? 0
        width: cells.sizes[1] ?? 0
        height: tile.height
        horizontalAlignment: Text.AlignRight
        verticalAlignment: Text.AlignVCenter
        text: tile.value
        color: tile.value_color
        font.family: "Consolas"
        font.pixelSize: tile.compact ? 13 : 14
        font.weight: 650
    }
}
