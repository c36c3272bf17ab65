import QtQuick
import Morvenkast.Weighing

// The large coloured button of the confirmation dialogs: a white icon and caption on a face
// that darkens when pressed, over a green glow; its face is an accessible push button named by
// its caption.
Item {
    id: button
    property string text: ""
    property string icon: ""
    property color normal_color: "#059669"
    property color hover_color: "#10b981"
    property color pressed_color: "#047857"
    signal clicked

    Accessible.role: Accessible.Button
    Accessible.ignored: ModalCover.covers(button)
    Accessible.name: button.text
    Accessible.onPressAction: if (enabled && visible) button.clicked()

    // Icon, gap and caption side by side.
    implicitWidth: 24 + 12 + caption.implicitWidth
    implicitHeight: 56

    CardShadow {
        target: face
        radius: 16
        blur: 24
        offset_y: 8
        argb: "5510b981"
    }
    Rectangle {
        id: face
        width: button.width
        height: button.height
        radius: 16
        color: area.pressed ? button.pressed_color : area.containsMouse ? button.hover_color
                                                                        : button.normal_color
        Row {
            anchors.centerIn: parent
            spacing: 12
            width: Math.min(button.implicitWidth, face.width)
            CenteredIcon {
                height: face.height
                size: 24
                source: button.icon
                color: "#ffffff"
            }
            TextLabel {
                Accessible.ignored: true
                id: caption
                objectName: button.objectName ? button.objectName + "Caption" : ""
                width: Math.min(implicitWidth, Math.max(face.width - 36, 0))
                height: face.height
                verticalAlignment: Text.AlignVCenter
                text: button.text
                color: "#ffffff"
                font.pixelSize: 20
                font.bold: true
            }
        }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            onClicked: button.clicked()
        }
    }
}
