import QtQuick
import Morvenkast.Weighing

// One row of the navigation rail: the pictogram alone while the rail is compact, pictogram and
// caption while it is expanded; lit while its screen is shown. A tap fires `activated`.
Rectangle {
    id: entry
    property string base_name: ""
    property string caption: ""
    property string icon: ""
    property bool collapsed: false
    property bool current: false
    property bool exit_style: false
    signal activated

    Accessible.role: Accessible.Button
    Accessible.ignored: ModalCover.covers(entry)
    Accessible.name: entry.caption
    Accessible.onPressAction: if (enabled && visible) entry.activated()

    objectName: base_name + "Box"
    height: exit_style ? 48 : 44
    radius: 12
    border.color: exit_style ? "#fca5a5" : "#3310b981"
    border.width: exit_style || current ? 1 : 0
    color: exit_style ? (area.pressed ? "#fca5a5" : area.containsMouse ? "#fee2e2" : "#fef2f2")
         : current ? "#80d1fae5" : area.containsMouse ? "#f5f5f5" : "transparent"
    readonly property color ink: exit_style ? "#dc2626" : current ? "#059669"
                                : area.containsMouse ? "#171717" : "#737373"

    Icon {
        objectName: entry.base_name + "Icon"
        visible: entry.collapsed
        x: (entry.width - 20) / 2
        y: (entry.height - 20) / 2
        width: 20
        height: 20
        name: entry.icon
        color: entry.ink
        // The compact form shows no caption; the entry names itself, and its pictogram is not
        // read a second time.
        Accessible.ignored: true
    }
    Row {
        objectName: entry.base_name + "Entry"
        visible: !entry.collapsed
        x: 16
        width: entry.width - 32
        height: entry.height
        spacing: 12
        CenteredIcon {
            height: parent.height
            source: entry.icon
            color: entry.ink
            size: 20
        }
        TextLabel {
            Accessible.ignored: true
            objectName: entry.base_name + "EntryCaption"
            width: parent.width - 20 - 12
            height: parent.height
            verticalAlignment: Text.AlignVCenter
            text: entry.caption
            color: entry.ink
            font.pixelSize: 14
            font.weight: entry.exit_style ? Font.Bold : Font.Medium
        }
    }
    MouseArea {
        id: area
        objectName: entry.base_name + "Touch"
        anchors.fill: parent
        hoverEnabled: true
        onClicked: entry.activated()
    }
}
