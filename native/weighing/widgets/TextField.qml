import QtQuick
import Morvenkast.Weighing

// The one text input of the station: screen readers see an editable text with its value and
// can set it; every change, typed or set, is reported through `edited`.
Rectangle {
    id: field
    property alias text: input.text
    property string placeholder: ""
    property bool read_only: false
    // What a screen reader calls the input: its caption where it has one, else the placeholder.
    property string accessible_name: placeholder
    property real font_size: 16
    signal edited(string text)
    // Only what the operator types or pastes, not values set from outside.
    signal typed(string text)
    // Enter or Return in the field, with the text at that moment.
    signal accepted(string text)

    implicitWidth: 280
    implicitHeight: 48
    radius: 10
    border.width: 1
    border.color: input.activeFocus ? "#059669" : "#d4d4d8"

    TextInput {
        id: input
        objectName: field.objectName ? field.objectName + "Input" : ""
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        verticalAlignment: TextInput.AlignVCenter
        font.pixelSize: field.font_size
        readOnly: field.read_only
        clip: true
        // Typed, cleared or set by a screen reader: every change reaches the owner.
        onTextChanged: field.edited(text)
        onTextEdited: field.typed(text)
        onAccepted: field.accepted(text)
        Accessible.role: Accessible.EditableText
        Accessible.ignored: ModalCover.covers(input)
        Accessible.name: field.accessible_name
        Accessible.description: field.placeholder
    }
    Text {
        anchors.fill: input
        verticalAlignment: Text.AlignVCenter
        visible: input.text.length === 0
        text: field.placeholder
        color: "#a1a1aa"
        font.pixelSize: field.font_size
        Accessible.ignored: true
    }
}
