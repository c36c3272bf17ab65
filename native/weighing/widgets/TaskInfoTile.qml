import QtQuick
import Morvenkast.Weighing

// A small fact of a print task (batch, marking date) with its title, centred as one block.
// A `pressable` tile is a button (the marking date a task takes from the date picker opens it).
Rectangle {
    id: tile
    property string title: ""
    property string value: ""
    property color accent: "#171717"
    property bool compact: false
    property bool pressable: false
    signal clicked

    Accessible.role: pressable ? Accessible.Button : Accessible.NoRole
    Accessible.name: pressable ? title + ": " + value : ""
    Accessible.ignored: !pressable || ModalCover.covers(tile)
    Accessible.onPressAction: if (pressable && enabled && visible) clicked()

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
        // A pressable tile's button reads both lines; they are not read again inside it.
        TextLabel {
            Accessible.ignored: tile.pressable || ModalCover.covers(tile)
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: tile.title
            color: "#737373"
            font.pixelSize: tile.compact ? 8 : 9
            font.weight: 750
            font.letterSpacing: 0.45
        }
        TextLabel {
            Accessible.ignored: tile.pressable || ModalCover.covers(tile)
            objectName: tile.objectName ? tile.objectName + "Value" : ""
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: tile.value
            color: tile.accent
            font.pixelSize: tile.compact ? 11 : 12
            font.weight: 700
        }
    }
    // Only a pressable tile has a touch area: anything the operator can press is a push button.
    Loader {
        anchors.fill: parent
        active: tile.pressable
        sourceComponent: MouseArea { onClicked: tile.clicked() }
    }
}
