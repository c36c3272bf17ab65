import QtQuick
import Morvenkast.Weighing

// A field or option that opens or makes a choice: title, a face with the value and a chevron
// (field look) or a check mark while selected (option look), and a hint. The face is an
// accessible button named "title: value".
Item {
    id: row
    property string label: ""
    property string value: ""
    property string hint: ""
    property bool selected: false
    property bool show_check: false
    signal clicked

    implicitWidth: 52
    implicitHeight: stack.implicitHeight

    Column {
        id: stack
        width: row.width
        spacing: 6
        TextLabel {
            visible: row.label !== ""
            width: parent.width
            text: row.label
            wrapMode: Text.WordWrap
            elide: Text.ElideNone
            color: "#525252"
            font.pixelSize: 12
            font.weight: 600
        }
        Rectangle {
            id: face
            objectName: row.objectName ? row.objectName + "Face" : ""
            width: parent.width
            height: Math.max(48, Math.max(value_text.implicitHeight, 22) + 20)
            radius: 10
            border.width: 1
            border.color: row.selected || area.containsMouse ? "#10b981" : "#d4d4d4"
            color: !row.enabled ? "#f5f5f5" : row.selected || area.pressed ? "#ecfdf5" : "#ffffff"

            Accessible.role: Accessible.Button
            Accessible.ignored: ModalCover.covers(face)
            Accessible.name: row.label + ": " + row.value

            TextLabel {
                id: value_text
                objectName: row.objectName ? row.objectName + "Value" : ""
                x: 10
                y: 10
                width: face.width - 52
                height: face.height - 20
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.WordWrap
                elide: Text.ElideNone
                text: row.value
                color: row.enabled ? "#262626" : "#a3a3a3"
                font.pixelSize: 14
            }
            Icon {
                x: face.width - 32
                y: 10
                width: 22
                height: 22
                visible: !row.show_check || row.selected
                name: row.show_check ? "check" : "chevron_down"
                color: row.show_check ? "#059669" : "#737373"
            }
            MouseArea {
                id: area
                anchors.fill: parent
                hoverEnabled: true
                onClicked: row.clicked()
            }
        }
        SmallHintText {
            visible: row.hint !== ""
            width: parent.width
            text: row.hint
        }
    }
}
