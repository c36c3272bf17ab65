import QtQuick
import Morvenkast.Weighing

// One of a pair of options shown as large buttons (the fixed-weight mode, the print tasks
// filter); the chosen one is lit. Its face is an accessible push button named by its caption.
Rectangle {
    id: button
    property string text: ""
    property bool selected: false
    property bool enabled_flag: true
    signal clicked

    Accessible.role: Accessible.Button
    Accessible.ignored: ModalCover.covers(button)
    Accessible.name: button.text
    Accessible.onPressAction: if (enabled && visible && button.enabled_flag) button.clicked()

    implicitWidth: caption.implicitWidth + 32
    implicitHeight: 52
    radius: 14
    border.width: 1
    border.color: selected ? "#10b981" : "#d4d4d4"
    color: !enabled_flag ? "#f5f5f5" : area.pressed ? "#a7f3d0" : selected ? "#ecfdf5"
         : area.containsMouse ? "#f5f5f5" : "#ffffff"

    TextLabel {
        Accessible.ignored: true
        id: caption
        objectName: button.objectName ? button.objectName + "Caption" : ""
        width: button.width
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignHCenter
        text: button.text
        color: !button.enabled_flag ? "#a3a3a3" : button.selected ? "#047857" : "#404040"
        font.pixelSize: 13
        font.bold: true
    }
    MouseArea {
        id: area
        anchors.fill: parent
        enabled: button.enabled_flag
        hoverEnabled: true
        onClicked: button.clicked()
    }
}
