import QtQuick
import Morvenkast.Weighing

// One option of a row of choices, 44 px high; the row shares its width. Its face is an
// accessible button named by its caption. Pressing shows nothing until the owner selects it.
Rectangle {
    id: button
    property string text: ""
    property bool selected: false
    signal clicked

    height: 44
    radius: 10
    border.width: 1
    border.color: selected ? "#6ee7b7" : "transparent"
    color: !enabled ? "#fafafa" : selected ? "#ecfdf5" : area.containsMouse ? "#f5f5f5"
                                                                           : "#ffffff"

    Accessible.role: Accessible.Button
    Accessible.ignored: ModalCover.covers(button)
    Accessible.name: text
    Accessible.onPressAction: if (enabled && visible) clicked()

    TextLabel {
        Accessible.ignored: true
        objectName: button.objectName ? button.objectName + "Caption" : ""
        x: 8
        width: button.width - 16
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        elide: Text.ElideNone
        text: button.text
        color: !button.enabled ? "#a3a3a3" : button.selected ? "#047857" : "#525252"
        font.pixelSize: 13
        font.weight: button.selected ? 700 : 500
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }
}
