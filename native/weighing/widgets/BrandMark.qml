import QtQuick
import Morvenkast.Weighing

// The small square mark at the head of the navigation rail; a tap widens or narrows the rail.
Rectangle {
    id: mark
    property string icon: "brand"
    // What a tap does, for screen readers: the mark shows a pictogram only.
    property string accessible_name: ""
    signal clicked

    Accessible.role: Accessible.Button
    Accessible.ignored: ModalCover.covers(mark)
    Accessible.name: mark.accessible_name
    Accessible.onPressAction: if (enabled && visible) mark.clicked()

    width: 44
    height: 44
    radius: 12
    border.width: 1
    border.color: area.containsMouse ? "#6ee7b7" : "#e5e5e5"
    color: area.pressed ? "#a7f3d0" : area.containsMouse ? "#ecfdf5" : "#ffffff"

    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: mark.clicked()
    }
    Icon {
        x: 12
        y: 12
        width: 20
        height: 20
        name: mark.icon
        color: area.containsMouse ? "#047857" : "#525252"
    }
}
