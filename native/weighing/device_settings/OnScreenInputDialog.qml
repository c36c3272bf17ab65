import QtQuick
import Morvenkast.Weighing

// The on-screen input of one settings field: the field's caption, the text being typed and
// the keyboard. "Done" hands the text to the window, which writes the field; cancel drops it.
ModalBackdrop {
    id: dialog
    required property RootState root
    readonly property bool short_window: root.short_window
    readonly property real panel_padding: short_window ? 16 : 22
    readonly property real row_spacing: short_window ? 7 : 10
    readonly property real panel_height: Math.min(root.dialog_max_height, short_window ? 540 : 610)
    readonly property real row_width: root.dialog_width - 2 * panel_padding

    color: "#cc000000"

    Rectangle {
        id: panel
        // Screen readers announce a dialog and find its content inside it.
        Accessible.role: Accessible.Dialog
        Accessible.ignored: ModalCover.covers(panel)
        objectName: "OnScreenInputPanel"
        width: dialog.root.dialog_width
        height: dialog.panel_height
        x: (dialog.width - width) / 2
        y: (dialog.height - height) / 2
        radius: 30
        color: "#ffffff"
        border.width: 1
        border.color: "#e5e5e5"

        Column {
            x: dialog.panel_padding
            y: dialog.panel_padding
            width: dialog.row_width
            spacing: dialog.row_spacing
            TextLabel {
                objectName: "OnScreenInputTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: dialog.root.keypad_dialog_title
                color: "#171717"
                font.pixelSize: dialog.short_window ? 22 : 27
                font.weight: 750
            }
            TextLabel {
                objectName: "OnScreenInputHint"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: dialog.root.keypad_hint
                color: "#737373"
                font.pixelSize: 13
            }
            TextLabel {
                objectName: "OnScreenInputCaption"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: dialog.root.keypad_title
                color: "#525252"
                font.pixelSize: 11
                font.weight: 750
                font.letterSpacing: 0.7
            }
            Rectangle {
                objectName: "OnScreenInputValueBox"
                width: parent.width
                height: dialog.short_window ? 54 : 64
                color: "#ecfdf5"
                border.width: 2
                border.color: "#34d399"
                radius: 14
                TextLabel {
                    objectName: "OnScreenInputValue"
                    x: 14
                    width: parent.width - 28
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignHCenter
                    text: dialog.root.keypad_value === "" ? "—" : dialog.root.keypad_value
                    color: "#047857"
                    font.family: "Consolas"
                    font.pixelSize: dialog.short_window ? 23 : 28
                    font.weight: 750
                }
            }
            OnScreenKeyboard {
                id: keyboard
                objectName: "OnScreenInputKeyboard"
                width: parent.width
                large: true
                compact: dialog.short_window
                onLayout_modeChanged: dialog.root.keyboard_layout = layout_mode
                onShift_activeChanged: dialog.root.keyboard_shift = shift_active
                space_text: dialog.root.keyboard_space_text
                clear_text: dialog.root.keyboard_clear_text
                done_text: dialog.root.keyboard_done_text
                onKey_pressed: (text, shift) => dialog.root.keypad_value =
                               dialog.root.append_keyboard_text(dialog.root.keypad_value, text, shift)
                onBackspace_pressed: dialog.root.keypad_value =
                                     dialog.root.append_keyboard_text(dialog.root.keypad_value,
                                                                      "__BACKSPACE__", false)
                onClear_pressed: dialog.root.keypad_value = ""
                onDone_pressed: dialog.root.commit_keypad_value()
            }
            // Binding elements survive the keyboard's own writes, which a plain binding would not.
            Binding { target: keyboard; property: "layout_mode"; value: dialog.root.keyboard_layout }
            Binding { target: keyboard; property: "shift_active"; value: dialog.root.keyboard_shift }
            ActionButton {
                objectName: "OnScreenInputCancel"
                width: parent.width
                height: dialog.short_window ? 46 : 50
                style: "secondary"
                caption: dialog.root.input_cancel_caption
                onClicked: {
                    dialog.root.editor_open = false
                    dialog.root.keypad_value = ""
                }
            }
        }
    }
}
