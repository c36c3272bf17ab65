import QtQuick
import Morvenkast.Weighing

// The small face of the date picker's month arrows: a push button named by its caption.
Rectangle {
    id: button
    property bool compact: false
    property string text: ""
    signal clicked

    Accessible.role: Accessible.Button
    Accessible.ignored: ModalCover.covers(button)
    Accessible.name: button.text
    Accessible.onPressAction: if (enabled && visible) button.clicked()

    width: compact ? 48 : 52
    radius: 14
    border.width: 1
    border.color: "#d4d4d4"
    color: area.pressed ? "#a7f3d0" : area.containsMouse ? "#ecfdf5" : "#ffffff"

    TextLabel {
        Accessible.ignored: true
        objectName: button.objectName ? button.objectName + "Caption" : ""
        anchors.centerIn: parent
        text: button.text
        elide: Text.ElideNone
        color: "#047857"
        font.pixelSize: 28
        font.weight: 650
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }
}
