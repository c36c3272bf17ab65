import QtQuick
import Morvenkast.Weighing

// The expanded rail's footer card: server state (in the demonstration, that it is one),
// station number, client version and the operator, whose row ends the operator's session.
Rectangle {
    id: card
    objectName: "NavStatusCard"
    required property RootState root
    readonly property bool is_short: root.short_window

    height: is_short ? 112 : 132
    radius: 12
    color: "#ffffff"
    border.width: 1
    border.color: "#e5e5e5"
    clip: true

    component Caption: TextLabel {
        height: parent.height
        verticalAlignment: Text.AlignVCenter
        color: "#737373"
        font.pixelSize: 9
        font.weight: 750
    }
    component Divider: Rectangle {
        width: parent.width
        height: 1
        color: "#e5e5e5"
    }

    Column {
        x: 1
        y: 1
        width: card.width - 2
        Rectangle {
            objectName: "NavStatusServerRow"
            width: parent.width
            height: card.is_short ? 31 : 37
            radius: 11
            // In the demonstration the row says so: its server is none the operator has.
            color: card.root.demo_mode ? "#fef3c7" : card.root.server_online ? "#ecfdf5" : "#fef2f2"
            Rectangle {  // squares the bottom corners
                anchors.bottom: parent.bottom
                width: parent.width
                height: parent.radius
                color: parent.color
            }
            Caption {
                objectName: "NavStatusServerCaption"
                x: 10
                text: card.root.demo_mode ? card.root.rail_demo_caption : card.root.rail_server_caption
                color: card.root.demo_mode ? "#92400e" : "#525252"
                font.letterSpacing: 0.6
            }
            Row {
                visible: !card.root.demo_mode
                anchors.right: parent.right
                anchors.rightMargin: 10
                height: parent.height
                spacing: 6
                StatusDot {
                    height: parent.height
                    size: 8
                    color: card.root.server_online ? "#10b981" : "#ef4444"
                }
                TextLabel {
                    objectName: "NavStatusServerState"
                    height: parent.height
                    verticalAlignment: Text.AlignVCenter
                    text: card.root.server_online ? card.root.online_caption : card.root.offline_caption
                    color: card.root.server_online ? "#047857" : "#dc2626"
                    font.pixelSize: 11
                    font.weight: 750
                }
            }
        }
        Divider {}
        Item {
            objectName: "NavStatusStationRow"
            width: parent.width
            height: card.is_short ? 23 : 27
            Caption {
                objectName: "NavStatusStationCaption"
                x: 10
                text: card.root.rail_station_caption
                font.letterSpacing: 0.55
            }
            TextLabel {
                objectName: "NavStatusStationValue"
                anchors.right: parent.right
                anchors.rightMargin: 10
                height: parent.height
                verticalAlignment: Text.AlignVCenter
                text: card.root.station_number
                color: "#262626"
                font.family: "Consolas"
                font.pixelSize: 12
                font.bold: true
            }
        }
        Divider {}
        Item {
            objectName: "NavStatusVersionRow"
            width: parent.width
            height: card.is_short ? 23 : 27
            Caption {
                objectName: "NavStatusVersionCaption"
                x: 10
                text: card.root.rail_version_caption
                font.letterSpacing: 0.4
            }
            TextLabel {
                objectName: "NavStatusVersionValue"
                anchors.right: parent.right
                anchors.rightMargin: 10
                height: parent.height
                verticalAlignment: Text.AlignVCenter
                text: card.root.update_current_version
                color: "#262626"
                font.family: "Consolas"
                font.pixelSize: 11
                font.bold: true
            }
        }
        Divider {}
        Rectangle {
            id: operatorRow
            objectName: "NavStatusOperatorRow"
            // A tap ends the operator's session.
            Accessible.role: Accessible.Button
            Accessible.ignored: ModalCover.covers(operatorRow)
            Accessible.name: card.root.rail_operator_caption + ": " + card.root.operator_name
            Accessible.onPressAction: if (enabled && visible) card.root.logout_operator()
            width: parent.width
            height: card.is_short ? 30 : 36
            // Rounded at the foot like the card, so the card's bottom corners stay drawn.
            radius: 11
            color: operatorTouch.pressed ? "#d1fae5" : operatorTouch.containsMouse ? "#ecfdf5" : "#ffffff"
            Rectangle {  // squares the top corners
                width: parent.width
                height: parent.radius
                color: parent.color
            }
            Caption {
                id: operatorCaption
                objectName: "NavStatusOperatorCaption"
                x: 10
                text: card.root.rail_operator_caption
                font.letterSpacing: 0.45
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 10
                height: parent.height
                spacing: 4
                CenteredIcon {
                    height: parent.height
                    source: "person"
                    size: 14
                }
                TextLabel {
                    objectName: "NavStatusOperatorName"
                    // The operator's whole name is read here: it takes the row beside its
                    // caption, breaks into lines and shrinks to no less than 10 px.
                    width: Math.max(0, Math.min(implicitWidth, operatorRow.width - 20
                                                - operatorCaption.implicitWidth - 8 - 14 - 4))
                    height: parent.height
                    verticalAlignment: Text.AlignVCenter
                    horizontalAlignment: Text.AlignRight
                    text: card.root.operator_name
                    color: operatorTouch.containsMouse ? "#047857" : "#404040"
                    font.pixelSize: 11
                    font.weight: 550
                    wrapMode: Text.WordWrap
                    lineHeight: 0.85
                    fontSizeMode: Text.Fit
                    minimumPixelSize: 10
                }
            }
            MouseArea {
                id: operatorTouch
                objectName: "NavStatusOperatorTouch"
                anchors.fill: parent
                hoverEnabled: true
                onClicked: card.root.logout_operator()
            }
        }
    }
}
