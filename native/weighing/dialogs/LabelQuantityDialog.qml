import QtQuick
import Morvenkast.Weighing

// The keypad on which the operator types the number of labels of a fixed-weight batch. It keeps
// no state: the entry is the root's `quantity_input`, each key runs it through
// `append_quantity_digit`, and apply hands it to `fixed_batch_count`.
DialogCard {
    id: dialog
    required property RootState root

    readonly property bool compact: root.short_window
    readonly property real padding: compact ? 16 : 22
    readonly property real row_spacing: compact ? 7 : 10
    readonly property real value_height: compact ? 54 : 64
    readonly property real key_height: compact ? 48 : 56
    readonly property real button_height: compact ? 48 : 54
    readonly property real inner_width: card_width - 2 * padding

    card_width: root.compact_dialog_width
    card_height: Math.min(root.dialog_max_height, compact ? 510 : 560)
    card_radius: 28
    card_border: 1
    card_shadow: true

    function press(token) {
        root.quantity_input = root.append_quantity_digit(root.quantity_input, token)
    }

    // Every row has a fixed height but the title and the hint, which share what is left.
    BoxLayout {
        id: column
        size: dialog.card_height
        padding: dialog.padding
        spacing: dialog.row_spacing
        minimums: [title.implicitHeight, hint.implicitHeight, dialog.value_height,
            dialog.key_height, dialog.key_height, dialog.key_height, dialog.key_height,
            dialog.button_height]
        maximums: [dialog.card_height, dialog.card_height, dialog.value_height, dialog.key_height,
            dialog.key_height, dialog.key_height, dialog.key_height, dialog.button_height]
    }

    TextLabel {
        id: title
        objectName: "LabelQuantityTitle"
        x: dialog.padding
        y: column.positions[0] ?? 0
        width: dialog.inner_width
        horizontalAlignment: Text.AlignHCenter
        text: dialog.root.quantity_title_text
        color: "#171717"
        font.pixelSize: dialog.compact ? 22 : 26
        font.weight: 750
    }
    TextLabel {
        id: hint
        objectName: "LabelQuantityHint"
        x: dialog.padding
        y: column.positions[1] ?? 0
        width: dialog.inner_width
        horizontalAlignment: Text.AlignHCenter
        text: dialog.root.quantity_range_text
        color: "#737373"
        font.pixelSize: 13
    }
    Rectangle {
        objectName: "LabelQuantityValueBox"
        x: dialog.padding
        y: column.positions[2] ?? 0
        width: dialog.inner_width
        height: dialog.value_height
        color: "#ecfdf5"
        border.width: 2
        border.color: "#34d399"
        radius: 14
        TextLabel {
            objectName: "LabelQuantityValue"
            anchors.centerIn: parent
            text: dialog.root.quantity_input === "" ? "—" : dialog.root.quantity_input
            color: "#047857"
            font.family: "Consolas"
            font.weight: 800
            font.pixelSize: dialog.compact ? 28 : 34
        }
    }
    Repeater {
        model: 4
        KeypadRow {
            required property int index
            objectName: "LabelQuantityKeys" + (index + 1)
            x: dialog.padding
            y: column.positions[3 + index] ?? 0
            width: dialog.inner_width
            key_height: dialog.key_height
            captions: [["1", "2", "3"], ["4", "5", "6"], ["7", "8", "9"], ["×", "0", "⌫"]][index]
            tokens: index < 3 ? captions : ["__CLEAR__", "0", "__BACKSPACE__"]
            onKey_clicked: token => dialog.press(token)
        }
    }
    Item {
        objectName: "LabelQuantityButtons"
        x: dialog.padding
        y: column.positions[7] ?? 0
        width: dialog.inner_width
        height: dialog.button_height
        BoxLayout {
            id: buttons
            size: dialog.inner_width
            spacing: 10
            cell_minimum: 112
            preferreds: [cancel.implicitWidth, apply.implicitWidth]
            stretches: [1, 1]
        }
        ActionButton {
            id: cancel
            objectName: "LabelQuantityCancel"
            x: buttons.positions[0] ?? 0
            width: buttons.sizes[0] ?? 0
            height: dialog.button_height
            style: "plain"
            caption: dialog.root.fixed_cancel_text
            onClicked: {
                dialog.root.quantity_dialog_visible = false
                dialog.root.quantity_input = ""
            }
        }
        ActionButton {
            id: apply
            objectName: "LabelQuantityApply"
            x: buttons.positions[1] ?? 0
            width: buttons.sizes[1] ?? 0
            height: dialog.button_height
            style: "primary"
            caption: dialog.root.quantity_apply_text
            enabled_flag: dialog.root.quantity_input !== ""
            onClicked: {
                dialog.root.fixed_batch_count = dialog.root.quantity_input
                dialog.root.quantity_input = ""
                dialog.root.quantity_dialog_visible = false
            }
        }
    }
}
