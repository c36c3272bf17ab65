import QtQuick
import Morvenkast.Weighing

// A small rounded button whose face is an accessible push button named by its caption. With
// no caption it shows its icon instead.
Rectangle {
    id: button
    property string caption: ""
    property string icon: ""
    property color icon_color: "#525252"
    property bool primary: false
    property bool danger: false
    property bool enabled_flag: true
    signal clicked

    implicitWidth: Math.max(96, label.implicitWidth + 32)
    implicitHeight: 44
    radius: 10
    border.width: 1
    color: !enabled_flag ? "#f5f5f5"
         : primary ? (area.pressed ? "#047857" : area.containsMouse ? "#10b981" : "#059669")
         : (area.pressed ? "#e5e5e5" : area.containsMouse ? "#f5f5f5" : "#ffffff")
    border.color: !enabled_flag ? "#e5e5e5" : danger ? "#fca5a5" : primary ? "#059669" : "#d4d4d4"

    Accessible.role: Accessible.Button
    Accessible.ignored: ModalCover.covers(button)
    Accessible.name: caption
    Accessible.onPressAction: if (enabled && visible && enabled_flag) clicked()

    Icon {
        x: (button.width - 22) / 2
        y: 11
        width: 22
        height: 22
        visible: button.caption === ""
        name: button.icon
        color: button.icon_color
    }
    Text {
        id: label
        visible: button.caption !== ""
        x: 10
        width: button.width - 20
        y: (44 - height) / 2
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: button.caption
        font.pixelSize: 13
        font.weight: 650
        color: !button.enabled_flag ? "#a3a3a3" : button.primary ? "#ffffff"
             : button.danger ? "#dc2626" : "#404040"
        // The face already names the button; the caption is not read a second time.
        Accessible.ignored: true
    }
    MouseArea {
        id: area
        anchors.fill: parent
        enabled: button.enabled_flag
        hoverEnabled: true
        onClicked: button.clicked()
    }
}
