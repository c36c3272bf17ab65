import QtQuick
import Morvenkast.Weighing

// A full-width coloured action of the weighing screen (print label, pallet sheet): white icon
// and caption; dimmed and deaf while its operation runs.
Item {
    id: button
    property string caption: ""
    property string icon: ""
    property color base_color: "#059669"
    property color hover_color: "#10b981"
    property color press_color: "#047857"
    property bool enabled_flag: true
    signal clicked

    CardShadow { target: face; radius: 16; blur: 24; offset_y: 8; argb: "5510b981" }
    Rectangle {
        id: face
        objectName: button.objectName + "Face"
        width: parent.width
        height: parent.height
        radius: 16
        opacity: button.enabled_flag ? 1 : 0.5
        color: touch.pressed ? button.press_color : touch.containsMouse ? button.hover_color
                                                                        : button.base_color
        Row {
            anchors.centerIn: parent
            spacing: 12
            CenteredIcon {
                height: face.height
                source: button.icon
                color: "#ffffff"
                size: 24
            }
            TextLabel {
                Accessible.ignored: true
                objectName: button.objectName + "Caption"
                height: face.height
                width: Math.min(implicitWidth, face.width - 24 - 12 - 16)
                verticalAlignment: Text.AlignVCenter
                text: button.caption
                color: "#ffffff"
                font.pixelSize: 20
                font.bold: true
            }
        }
        MouseArea {
            id: touch
            objectName: button.objectName.replace("Button", "Touch")
            anchors.fill: parent
            hoverEnabled: true
            enabled: button.enabled_flag
            onClicked: button.clicked()
        }
    }
    Accessible.role: Accessible.Button
    Accessible.ignored: ModalCover.covers(button)
    Accessible.name: caption
    Accessible.onPressAction: if (enabled && visible && enabled_flag) clicked()
}
