import QtQuick
import Morvenkast.Weighing

// The large key of every numeric keypad: an accessible push button named by its caption.
Rectangle {
    id: key
    property string text: ""
    property bool enabled_flag: true
    signal clicked

    Accessible.role: Accessible.Button
    Accessible.ignored: ModalCover.covers(key)
    Accessible.name: key.text
    Accessible.onPressAction: if (enabled && visible && key.enabled_flag) key.clicked()

    readonly property font caption_font: Qt.font({ "bold": true, "pixelSize": 22 })

    implicitWidth: caption.implicitWidth
    implicitHeight: 56
    radius: 14
    border.width: 1
    border.color: "#d4d4d4"
    color: !enabled_flag ? "#f5f5f5" : area.pressed ? "#d1fae5" : area.containsMouse ? "#ecfdf5"
                                                                                     : "#fafafa"

    TextLabel {
        Accessible.ignored: true
        id: caption
        objectName: key.objectName ? key.objectName + "Caption" : ""
        anchors.centerIn: parent
        text: key.text
        font: key.caption_font
        elide: Text.ElideNone
        color: key.enabled_flag ? "#171717" : "#a3a3a3"
    }
    MouseArea {
        id: area
        anchors.fill: parent
        enabled: key.enabled_flag
        hoverEnabled: true
        onClicked: key.clicked()
    }
}
