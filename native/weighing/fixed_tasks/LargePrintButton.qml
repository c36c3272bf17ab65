import QtQuick
import Morvenkast.Weighing

// The large green print button of the fixed-weight verify panel and the task detail: a
// pictogram and a caption centred as a pair, a green shadow while it can be pressed.
Item {
    id: button
    property string caption: ""
    property string icon: "printer"
    property bool enabled_flag: true
    property int font_size: 20
    property color normal_color: "#059669"
    property color hover_color: "#10b981"
    property color pressed_color: "#047857"
    signal clicked

    Accessible.role: Accessible.Button
    Accessible.ignored: ModalCover.covers(button)
    Accessible.name: button.caption
    Accessible.onPressAction: if (enabled && visible && button.enabled_flag) button.clicked()

    CardShadow {
        target: face
        radius: 16
        blur: 24
        offset_y: 8
        visible: button.enabled_flag
        argb: "5510b981"
    }
    Rectangle {
        id: face
        anchors.fill: parent
        radius: 16
        color: !button.enabled_flag ? Qt.rgba(button.normal_color.r, button.normal_color.g,
                                              button.normal_color.b, 0.4)
             : touch.pressed ? button.pressed_color
             : touch.containsMouse ? button.hover_color : button.normal_color
        Row {
            anchors.centerIn: parent
            spacing: 12
            width: Math.min(implicitWidth, parent.width - 24)
            CenteredIcon {
                height: face.height
                size: 24
                source: button.icon
                color: "#ffffff"
            }
            TextLabel {
                Accessible.ignored: true
                objectName: button.objectName ? button.objectName + "Caption" : ""
                height: face.height
                width: Math.min(implicitWidth, face.width - 24 - 36)
                verticalAlignment: Text.AlignVCenter
                text: button.caption
                color: "#ffffff"
                font.pixelSize: button.font_size
                font.weight: 700
            }
        }
        MouseArea {
            id: touch
            anchors.fill: parent
            hoverEnabled: true
            enabled: button.enabled_flag
            onClicked: button.clicked()
        }
    }
}
