import QtQuick
import Morvenkast.Weighing

// A large action of a screen: its face is an accessible push button named by its caption.
Rectangle {
    id: button
    property string caption: ""
    // "primary" is the filled green face; any other style is the plain white one.
    property string style: "primary"
    property bool danger: false
    property bool enabled_flag: true
    property int font_size: 13
    signal clicked

    Accessible.role: Accessible.Button
    Accessible.ignored: ModalCover.covers(button)
    Accessible.name: button.caption
    Accessible.onPressAction: if (enabled && visible && button.enabled_flag) button.clicked()

    readonly property bool primary: style === "primary"

    implicitWidth: Math.max(112, label.implicitWidth + 32)
    implicitHeight: 48
    radius: 14
    border.width: 1
    // Pressed and hovered tints win over the variant; the border keeps the variant's colour.
    // A hovered primary face darkens instead of paling: its caption is white, and on a touch
    // screen the pointer stays on the button just pressed, so a pale face would hide it.
    color: !enabled_flag ? "#f5f5f5" : area.pressed ? (danger ? "#fca5a5" : "#a7f3d0")
         : area.containsMouse ? (danger ? "#fee2e2" : primary ? "#047857" : "#ecfdf5")
         : primary ? "#059669" : "#ffffff"
    border.color: danger ? "#fca5a5" : primary ? "#10b981" : "#d4d4d4"

    TextLabel {
        Accessible.ignored: true
        id: label
        objectName: button.objectName ? button.objectName + "Caption" : ""
        anchors.centerIn: parent
        // A caption wider than the face stays whole and centred, reaching past both edges.
        elide: Text.ElideNone
        text: button.caption
        font.bold: true
        font.pixelSize: button.font_size
        color: !button.enabled_flag ? "#a3a3a3" : button.primary ? "#ffffff"
             : button.danger ? "#dc2626" : "#047857"
    }
    MouseArea {
        id: area
        anchors.fill: parent
        enabled: button.enabled_flag
        hoverEnabled: true
        onClicked: button.clicked()
    }
}
