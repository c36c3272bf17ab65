import QtQuick
import Morvenkast.Weighing

// One weight of the weighing screen: its caption, the digits and the unit; the gross tile
// also shows the stability line while the weight is stable.
Rectangle {
    id: tile
    required property RootState root
    property string caption: ""
    property string value: ""
    property color value_color: "#404040"
    property color unit_color: "#737373"
    property bool stable: false

    // Screen readers find the tile's texts inside it.
    Accessible.role: Accessible.Pane
    Accessible.ignored: ModalCover.covers(tile)
    radius: 16
    color: "#fafafa"
    border.width: 1
    border.color: "#e5e5e5"

    Column {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        spacing: 8
        TextLabel {
            objectName: tile.objectName + "Caption"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: tile.caption
            color: "#737373"
            font.pixelSize: 12
            font.bold: true
            font.letterSpacing: 1.5
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 5
            TextLabel {
                id: digits
                objectName: tile.objectName + "Value"
                anchors.verticalCenter: parent.verticalCenter
                text: tile.value
                color: tile.value_color
                font.family: "Consolas"
                font.weight: Font.Light
                font.pixelSize: tile.root.narrow_window ? 44 : 58
                elide: Text.ElideNone
            }
            TextLabel {
                anchors.verticalCenter: parent.verticalCenter
                text: "кг"
                color: tile.unit_color
                font.pixelSize: 24
            }
        }
        Loader {
            width: parent.width
            height: item ? item.implicitHeight : 16
            active: tile.stable
            sourceComponent: StabilityBadge { root: tile.root }
        }
    }
}
