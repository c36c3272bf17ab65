import QtQuick

// A large action of a screen. Its face is no accessible button: screen readers see its
// caption as a label, and pressing the caption presses the button.
Rectangle {
    id: button
    property string caption: ""
    property string style: "primary"
    property bool enabled_flag: true
    signal clicked

    implicitWidth: Math.max(160, label.implicitWidth + 32)
    implicitHeight: 56
    radius: 12
    opacity: enabled_flag ? 1 : 0.5
    color: style === "primary" ? (area.pressed ? "#047857" : "#059669") : (area.pressed ? "#e4e4e7" : "#ffffff")
    border.width: style === "primary" ? 0 : 1
    border.color: "#d4d4d8"

    TextLabel {
        id: label
        objectName: button.objectName ? button.objectName + "Caption" : ""
        anchors.centerIn: parent
        width: Math.min(implicitWidth, button.width - 16)
        horizontalAlignment: Text.AlignHCenter
        text: button.caption
        font.bold: true
        color: button.style === "primary" ? "#ffffff" : "#18181b"
    }
    MouseArea {
        id: area
        anchors.fill: parent
        enabled: button.enabled_flag
        onClicked: button.clicked()
    }
}
