import QtQuick
import Morvenkast.Weighing

// The compact rail's footer: the server dot, the station number and the operator button,
// whose tap ends the operator's session.
Column {
    id: footer
    required property RootState root
    spacing: 6

    Rectangle {
        objectName: "NavServerStatus"
        anchors.horizontalCenter: parent.horizontalCenter
        width: 32
        height: 32
        radius: 10
        color: footer.root.server_online ? "#ecfdf5" : "#fef2f2"
        StatusDot {
            anchors.centerIn: parent
            height: 10
            size: 10
            color: footer.root.server_online ? "#10b981" : "#ef4444"
        }
    }
    Rectangle {
        objectName: "NavStationNumber"
        width: parent.width
        height: 24
        radius: 8
        color: "#f5f5f5"
        TextLabel {
            objectName: "NavStationNumberText"
            anchors.fill: parent
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: footer.root.station_number
            color: "#262626"
            font.family: "Consolas"
            font.pixelSize: 11
            font.bold: true
        }
    }
    Rectangle {
        objectName: "NavOperatorButton"
        width: parent.width
        height: 36
        radius: 10
        border.width: 1
        border.color: "#e5e5e5"
        color: operatorTouch.pressed ? "#d1fae5" : operatorTouch.containsMouse ? "#ecfdf5" : "#ffffff"
        Icon {
            anchors.centerIn: parent
            width: 18
            height: 18
            name: "person"
            color: "#404040"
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
