import QtQuick
import Morvenkast.Weighing

// One key of the on-screen keyboard: an accessible push button named by its caption.
Rectangle {
    id: key
    property string caption: ""
    property bool compact: false
    property bool large: false
    property bool primary: false
    property bool active: false
    signal clicked

    Accessible.role: Accessible.Button
    Accessible.ignored: ModalCover.covers(key)
    Accessible.name: key.caption
    Accessible.onPressAction: if (enabled && visible) key.clicked()

    // `large` decides every metric; `compact` still lowers the height of a large key.
    readonly property real key_height: large ? (compact ? 50 : 56) : (compact ? 42 : 46)
    readonly property real minimum_width: large ? 52 : (compact ? 34 : 40)
    readonly property int caption_size: large ? 19 : (compact ? 14 : 16)
    readonly property font caption_font: Qt.font({ "bold": true, "pixelSize": caption_size })

    height: key_height
    radius: large ? 14 : (compact ? 9 : 11)
    border.width: 1
    border.color: active || primary ? "#10b981" : "#d4d4d4"
    color: area.pressed ? "#a7f3d0" : primary ? "#059669" : active ? "#d1fae5"
         : area.containsMouse ? "#ecfdf5" : "#ffffff"

    TextLabel {
        Accessible.ignored: true
        id: label
        objectName: key.objectName ? key.objectName + "Caption" : ""
        anchors.centerIn: parent
        text: key.caption
        font: key.caption_font
        elide: Text.ElideNone
        color: key.primary ? "#ffffff" : key.active ? "#047857" : "#262626"
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: key.clicked()
    }
}
