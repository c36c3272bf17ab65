import QtQuick
import Morvenkast.Weighing

// The PIN entry for an operator protected by a PIN: dots for the digits typed, the on-screen
// keys, cancel and sign in. Digits come from the keys only. Its backdrop swallows every
// touch, and it lies above the operator login.
ModalBackdrop {
    id: dialog
    required property RootState root
    readonly property bool busy: root.operator_login_busy
    readonly property bool can_submit: root.pin_entry !== "" && !busy
    readonly property real inner: root.dialog_width - 48

    color: "#cc000000"

    function type_digit(digit) {
        root.pin_entry = root.pin_entry + digit
        root.pin_error_text = ""
    }

    Rectangle {
        id: card
        // Screen readers announce a dialog and find its content inside it.
        Accessible.role: Accessible.Dialog
        Accessible.ignored: ModalCover.covers(card)
        objectName: "PinDialogCard"
        anchors.centerIn: parent
        width: dialog.root.dialog_width
        height: Math.min(dialog.root.dialog_max_height, dialog.root.tall_window ? 680 : 620)
        radius: 32
        color: "#ffffff"
        border.width: 1
        border.color: "#e5e5e5"

        Column {
            id: fixedRows
            x: 24
            y: card.height - 24 - height
            width: dialog.inner
            spacing: 10

            Rectangle {
                objectName: "PinBox"
                width: parent.width
                height: 58
                radius: 14
                border.width: 1
                border.color: dialog.root.pin_error_text !== "" ? "#fca5a5" : "#6ee7b7"
                color: dialog.root.pin_error_text !== "" ? "#fef2f2" : "#ecfdf5"
                TextLabel {
                    objectName: "PinEmptyMark"
                    visible: dialog.root.pin_entry === ""
                    anchors.centerIn: parent
                    text: "—"
                    color: "#a3a3a3"
                    font.pixelSize: 24
                }
                Row {
                    objectName: "PinDots"
                    visible: dialog.root.pin_entry !== ""
                    anchors.centerIn: parent
                    spacing: 7
                    Repeater {
                        model: dialog.root.pin_length
                        delegate: Rectangle {
                            objectName: "PinDot" + index
                            required property int index
                            width: 14
                            height: 14
                            radius: 7
                            color: "#059669"
                        }
                    }
                }
            }
            TextLabel {
                objectName: "PinStatusLine"
                width: parent.width
                height: 20
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: dialog.busy ? dialog.root.pin_checking_text
                      : dialog.root.pin_entry !== "" ? dialog.root.pin_digits_text.arg(dialog.root.pin_length)
                      : dialog.root.pin_hint_text
                color: dialog.busy ? "#d97706" : "#737373"
                font.pixelSize: 13
                font.weight: dialog.busy ? Font.Bold : Font.Medium
            }
            TextLabel {
                objectName: "PinErrorText"
                visible: dialog.root.pin_error_text !== ""
                width: parent.width
                height: visible ? 30 : 0
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: dialog.root.pin_error_text
                color: "#dc2626"
                font.pixelSize: 14
                font.bold: true
            }
            Repeater {
                // "C" stands for the clear key, whose face is its caption in the window's language.
                model: [["1", "2", "3"], ["4", "5", "6"], ["7", "8", "9"], ["C", "0"]]
                delegate: Row {
                    id: keyRow
                    required property var modelData
                    spacing: 9
                    readonly property real key_width: (dialog.inner - 9 * (modelData.length - 1)) / modelData.length
                    Repeater {
                        model: keyRow.modelData
                        delegate: KeypadKey {
                            required property string modelData
                            objectName: modelData === "C" ? "PinClearKey" : "PinKey" + modelData
                            width: keyRow.key_width
                            text: modelData === "C" ? dialog.root.pin_clear_caption : modelData
                            enabled_flag: !dialog.busy
                            onClicked: {
                                if (modelData === "C") {
                                    dialog.root.pin_entry = ""
                                    dialog.root.pin_error_text = ""
                                } else {
                                    dialog.type_digit(modelData)
                                }
                            }
                        }
                    }
                }
            }
            Row {
                spacing: 10
                DialogButton {
                    objectName: "PinCancelButton"
                    width: (dialog.inner - 10) / 2
                    height: 56
                    text: dialog.root.pin_cancel_caption
                    icon: "cross"
                    normal_color: "#525252"
                    hover_color: "#737373"
                    pressed_color: "#404040"
                    onClicked: {
                        dialog.root.pin_entry = ""
                        dialog.root.pin_dialog_visible = false
                        dialog.root.pin_error_text = ""
                    }
                }
                DialogButton {
                    objectName: "PinSubmitButton"
                    width: (dialog.inner - 10) / 2
                    height: 56
                    text: dialog.root.pin_login_caption
                    icon: "check_circle"
                    opacity: dialog.can_submit ? 1 : 0.4
                    enabled: dialog.can_submit
                    onClicked: dialog.root.submit_operator_pin(dialog.root.selected_operator_index,
                                                               dialog.root.pin_entry)
                }
            }
        }
        Column {
            x: 24
            y: 24
            width: dialog.inner
            spacing: 10
            TextLabel {
                objectName: "PinDialogTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: dialog.root.pin_title_text
                color: "#171717"
                font.pixelSize: 26
                font.bold: true
            }
            TextLabel {
                objectName: "PinOperatorName"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: dialog.root.selected_operator_name
                color: "#737373"
                font.pixelSize: 16
            }
        }
    }
}
