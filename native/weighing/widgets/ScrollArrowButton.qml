import QtQuick
import Morvenkast.Weighing

// The "▲" and "▼" buttons beside long lists, for gloved hands that cannot flick; an accessible
// push button named by its arrow.
Rectangle {
    id: button
    property string text: ""
    property bool enabled_flag: true
    signal clicked

    Accessible.role: Accessible.Button
    Accessible.ignored: ModalCover.covers(button)
    Accessible.name: button.text
    Accessible.onPressAction: if (enabled && visible && button.enabled_flag) button.clicked()

    implicitWidth: caption.implicitWidth
    implicitHeight: caption.implicitHeight
    radius: 14
    border.width: 1
    border.color: enabled_flag ? "#6ee7b7" : "#e5e5e5"
    color: !enabled_flag ? "#f5f5f5" : area.pressed ? "#a7f3d0" : area.containsMouse ? "#d1fae5"
                                                                                     : "#ffffff"

    TextLabel {
        Accessible.ignored: true
        id: caption
        objectName: button.objectName ? button.objectName + "Caption" : ""
        anchors.centerIn: parent
        text: button.text
        elide: Text.ElideNone
        font.pixelSize: 22
        font.weight: 800
        color: button.enabled_flag ? "#047857" : "#a3a3a3"
    }
    MouseArea {
        id: area
        anchors.fill: parent
        enabled: button.enabled_flag
        hoverEnabled: true
        onClicked: button.clicked()
    }
}
