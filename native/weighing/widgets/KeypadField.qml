import QtQuick
import Morvenkast.Weighing

// A settings value: caption, an input that can be typed in, and the keyboard button that opens
// the on-screen input for gloved hands. `edited` follows typing; a value arriving through
// `text` raises nothing.
Item {
    id: field
    property string label: ""
    property alias text: input.text
    property string placeholder: ""
    property string hint: ""
    signal edited
    signal keypad_clicked

    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: field.width
        spacing: 6
        TextLabel {
            objectName: field.objectName ? field.objectName + "Caption" : ""
            width: parent.width
            text: field.label
            wrapMode: Text.WordWrap
            elide: Text.ElideNone
            color: "#525252"
            font.pixelSize: 12
            font.weight: 600
        }
        Item {
            width: parent.width
            height: 44
            TextField {
                id: input
                objectName: field.objectName ? field.objectName + "Field" : ""
                width: Math.max(parent.width - 52, 0)
                height: 44
                placeholder: field.placeholder
                accessible_name: field.label !== "" ? field.label : field.placeholder
                read_only: !field.enabled
                // A value the owner binds in is not reported back.
                onTyped: field.edited()
            }
            PillButton {
                objectName: field.objectName ? field.objectName + "Keypad" : ""
                x: parent.width - 46
                width: 46
                height: 44
                enabled_flag: field.enabled
                Accessible.name: field.label
                icon: "keyboard"
                onClicked: field.keypad_clicked()
            }
        }
        TextLabel {
            visible: field.hint !== ""
            width: parent.width
            text: field.hint
            wrapMode: Text.WordWrap
            elide: Text.ElideNone
            color: "#737373"
            font.pixelSize: 11
        }
    }
}
