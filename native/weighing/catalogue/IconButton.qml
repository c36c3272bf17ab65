import QtQuick
import Morvenkast.Weighing

// The filled green button of the pickers with an icon before its caption ("НАЙТИ",
// "ЗАКРЫТЬ"), on a soft green shadow.
Item {
    id: button
    property string icon: ""
    property string caption: ""
    property real radius: 14
    property string caption_name: ""
    signal clicked

    Accessible.role: Accessible.Button
    Accessible.ignored: ModalCover.covers(button)
    Accessible.name: button.caption
    Accessible.onPressAction: if (enabled && visible) button.clicked()

    CardShadow {
        target: face
        radius: button.radius
        blur: 24
        offset_y: 8
        argb: "5510b981"
    }
    Rectangle {
        id: face
        anchors.fill: parent
        radius: button.radius
        border.width: 1
        border.color: "#10b981"
        color: touch.pressed ? "#047857" : touch.containsMouse ? "#10b981" : "#059669"
        Row {
            anchors.centerIn: parent
            spacing: 10
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                width: 24
                height: 24
                name: button.icon
                color: "#ffffff"
            }
            TextLabel {
                Accessible.ignored: true
                objectName: button.caption_name
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, button.width - 34 - 16)
                text: button.caption
                color: "#ffffff"
                font.pixelSize: 20
                font.weight: 700
                // "SEARCH" is wider than the face leaves beside the icon: the caption shrinks
                // only as far as it must, so the whole word is read.
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 10
            }
        }
    }
    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }
}
