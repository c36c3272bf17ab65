import QtQuick
import Morvenkast.Weighing

// A setting that is on or off: caption and hint, the state word and a switch. The whole row is
// one accessible button named "caption: state"; a tap asks the owner to toggle, and the switch
// moves when the owner changes `checked`.
Item {
    id: row
    property string label: ""
    property string hint: ""
    property string state_text: ""
    property bool checked: false
    signal toggled

    implicitWidth: caption.implicitWidth + 16 + state_word.implicitWidth + 16 + 48
    implicitHeight: Math.max(48, captions.implicitHeight, state_word.implicitHeight, 28)

    Accessible.role: Accessible.Button
    Accessible.ignored: ModalCover.covers(row)
    Accessible.name: label + ": " + state_text
    Accessible.onPressAction: if (enabled && visible) toggled()

    BoxLayout {
        id: cells
        size: row.width
        spacing: 16
        minimums: [0, state_word.implicitWidth, 48]
        preferreds: [caption.implicitWidth, state_word.implicitWidth, 48]
        maximums: [row.width, state_word.implicitWidth, 48]
        stretches: [1, 0, 0]
    }
    Column {
        id: captions
        x: cells.positions[0] ?? 0
        width: cells.sizes[0] ?? 0
        y: (row.height - height) / 2
        spacing: 4
        TextLabel {
            id: caption
            objectName: row.objectName ? row.objectName + "Caption" : ""
            width: parent.width
            text: row.label
            wrapMode: Text.WordWrap
            elide: Text.ElideNone
            color: "#262626"
            font.pixelSize: 14
            font.weight: 600
        }
        SmallHintText {
            visible: row.hint !== ""
            width: parent.width
            text: row.hint
        }
    }
    TextLabel {
        id: state_word
        objectName: row.objectName ? row.objectName + "State" : ""
        x: cells.positions[1] ?? 0
        height: row.height
        verticalAlignment: Text.AlignVCenter
        text: row.state_text
        color: row.checked ? "#047857" : "#737373"
        font.pixelSize: 12
    }
    Rectangle {
        objectName: row.objectName ? row.objectName + "Track" : ""
        x: cells.positions[2] ?? 0
        width: 48
        height: 28
        radius: 14
        color: !row.enabled ? "#d4d4d4" : row.checked ? "#059669" : "#a3a3a3"
        Rectangle {
            x: row.checked ? 23 : 3
            y: 3
            width: 22
            height: 22
            radius: 11
            color: "#ffffff"
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: row.toggled()
    }
}
