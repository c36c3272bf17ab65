import QtQuick
import Morvenkast.Weighing

// The compact rail's footer: the server tile, the station number chip (in the demonstration,
// that it is one) and the operator button, whose tap ends the operator's session. Each block
// keeps its own width at the footer's left edge; a low window makes them lower.
Column {
    id: footer
    required property RootState root
    readonly property bool is_short: root.short_window
    spacing: is_short ? 4 : 6

    Rectangle {
        objectName: "NavServerStatus"
        width: footer.is_short ? 30 : 34
        height: width
        radius: 12
        border.width: 1
        border.color: footer.root.server_online ? "#6ee7b7" : "#fca5a5"
        color: footer.root.server_online ? "#ecfdf5" : "#fef2f2"
        StatusDot {
            x: (parent.width - 10) / 2
            height: parent.height
            size: 10
            color: footer.root.server_online ? "#10b981" : "#ef4444"
        }
    }
    Rectangle {
        objectName: "NavStationNumber"
        width: 40
        height: footer.is_short ? 22 : 24
        radius: 8
        border.width: 1
        border.color: footer.root.demo_mode ? "#fcd34d" : "#e5e5e5"
        color: footer.root.demo_mode ? "#fef3c7" : "#f5f5f5"
        // A number wider than the chip overflows it evenly on both sides. In the demonstration
        // the chip says so instead of its placeholder number.
        TextLabel {
            objectName: "NavStationNumberText"
            anchors.centerIn: parent
            elide: Text.ElideNone
            text: footer.root.demo_mode ? footer.root.rail_demo_short_caption
                                        : footer.root.station_number
            color: footer.root.demo_mode ? "#92400e" : "#404040"
            font.family: footer.root.demo_mode ? "" : "Consolas"
            font.pixelSize: footer.root.demo_mode ? 10 : 12
            font.bold: footer.root.demo_mode
        }
    }
    Rectangle {
        id: operator_button
        objectName: "NavOperatorButton"
        // A tap ends the operator's session; the button shows a pictogram only.
        Accessible.role: Accessible.Button
        Accessible.ignored: ModalCover.covers(operator_button)
        Accessible.name: footer.root.rail_operator_caption + ": " + footer.root.operator_name
        Accessible.onPressAction: if (enabled && visible) footer.root.logout_operator()
        // A full touch target: 44 px each way.
        width: 44
        height: 44
        radius: 12
        border.width: 1
        border.color: operatorTouch.containsMouse ? "#6ee7b7" : "#e5e5e5"
        color: operatorTouch.pressed ? "#d1fae5" : operatorTouch.containsMouse ? "#ecfdf5" : "#ffffff"
        CenteredIcon {
            x: 14
            height: parent.height
            source: "person"
            size: 16
        }
        MouseArea {
            id: operatorTouch
            objectName: "NavOperatorTouch"
            anchors.fill: parent
            hoverEnabled: true
            onClicked: footer.root.logout_operator()
        }
    }
}
