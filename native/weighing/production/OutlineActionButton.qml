import QtQuick
import Morvenkast.Weighing

// A half-width action of the weighing screen (repeat, box, delete): icon over caption. While
// it cannot be used it shows dimmed colours and ignores hover and press.
Item {
    id: button
    required property RootState root
    property string caption: ""
    property string icon: ""
    property bool danger: false
    property bool enabled_flag: true
    signal clicked

    readonly property bool is_short: root.short_window
    height: is_short ? 66 : 80

    CardShadow { target: face; radius: 16; blur: 5; offset_y: 1; argb: "0d000000" }
    Rectangle {
        id: face
        objectName: button.objectName + "Face"
        width: parent.width
        height: parent.height
        radius: 16
        border.width: 1
        border.color: button.danger ? "#fca5a5" : "#d4d4d4"
        color: !button.enabled_flag ? "#80f5f5f5"
             : touch.pressed ? (button.danger ? "#fecaca" : "#e5e5e5")
             : touch.containsMouse ? (button.danger ? "#fee2e2" : "#f5f5f5")
             : (button.danger ? "#fef2f2" : "#ffffff")
        readonly property color ink: !button.enabled_flag ? "#a3a3a3"
                                   : touch.containsMouse ? "#262626"
                                   : button.danger ? "#dc2626" : "#737373"
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            spacing: button.is_short ? 4 : 8
            CenteredIconBound {
                width: parent.width
                source: button.icon
                color: face.ink
                size: button.is_short ? 21 : 24
            }
            TextLabel {
                Accessible.ignored: true
                objectName: button.objectName + "Caption"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: button.caption
                color: face.ink
                font.pixelSize: 12
                font.weight: Font.DemiBold
                font.letterSpacing: 1.2
            }
        }
        MouseArea {
            id: touch
            objectName: button.objectName.replace("Button", "Touch")
            anchors.fill: parent
            hoverEnabled: button.enabled_flag
            enabled: button.enabled_flag
            onClicked: button.clicked()
        }
    }
    Accessible.role: Accessible.Button
    Accessible.ignored: ModalCover.covers(button)
    Accessible.name: caption
    Accessible.onPressAction: if (enabled && visible && enabled_flag) clicked()
}
