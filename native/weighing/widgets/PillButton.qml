import QtQuick

// A small rounded button whose face is an accessible push button named by its caption.
Rectangle {
    id: button
    property string caption: ""
    property bool enabled_flag: true
    signal clicked

    implicitWidth: Math.max(96, label.implicitWidth + 32)
    implicitHeight: 44
    radius: height / 2
    opacity: enabled_flag ? 1 : 0.5
    color: area.pressed ? "#e4e4e7" : "#ffffff"
    border.width: 1
    border.color: "#d4d4d8"

    Accessible.role: Accessible.Button
    Accessible.name: caption
    Accessible.onPressAction: if (enabled_flag) clicked()

    Text {
        id: label
        anchors.centerIn: parent
        text: button.caption
        font.pixelSize: 15
        font.bold: true
        color: "#18181b"
        // The face already names the button; the caption is not read a second time.
        Accessible.ignored: true
    }
    MouseArea {
        id: area
        anchors.fill: parent
        enabled: button.enabled_flag
        onClicked: button.clicked()
    }
}
