import QtQuick
import Morvenkast.Weighing

// One entry of the navigation rail: its caption while the rail is expanded; a tap fires the
// entry's root callback.
Rectangle {
    id: entry
    property string caption: ""
    property bool collapsed: false
    property bool current: false
    signal activated

    height: 44
    radius: 12
    color: current ? "#ecfdf5" : (area.pressed ? "#f4f4f5" : "#ffffff")
    border.width: current ? 1 : 0
    border.color: "#a7f3d0"

    TextLabel {
        objectName: entry.objectName + "Caption"
        visible: !entry.collapsed
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.leftMargin: 14
        width: parent.width - 28
        text: entry.caption
        font.pixelSize: 15
        font.bold: entry.current
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: entry.activated()
    }
}
