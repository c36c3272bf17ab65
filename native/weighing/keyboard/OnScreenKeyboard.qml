import QtQuick
import Morvenkast.Weighing

// The touch keyboard: three layouts, a locking shift, backspace, space, clear and done. It edits
// no text: a host links `layout_mode` and `shift_active` both ways to the root's shared
// keyboard state and answers the four signals with its own text.
Rectangle {
    id: keyboard
    property int layout_mode: 0
    property bool shift_active: false
    property bool compact: false
    property bool large: false
    property string space_text: "ПРОБЕЛ"
    property string clear_text: "ОЧИСТИТЬ"
    property string done_text: "ГОТОВО"
    signal key_pressed(string text, bool shift)
    signal backspace_pressed
    signal clear_pressed
    signal done_pressed

    readonly property real padding: large ? 12 : (compact ? 8 : 10)
    readonly property real spacing: large ? 6 : 4
    // A mode that is not quite 0, 1 or 2 shows the symbols with no mode key lit.
    readonly property int mode: Math.abs(layout_mode) < 0.000001 ? 0
                              : Math.abs(layout_mode - 1) < 0.000001 ? 1
                              : Math.abs(layout_mode - 2) < 0.000001 ? 2 : -1
    // The rows of eleven keys at their minimum set the keyboard's minimum width.
    readonly property real minimum_width: row2.minimum_size + 2 * padding

    height: compact ? (large ? 300 : 242) : (large ? 330 : 266)
    color: "#f5f5f5"
    border.width: 1
    border.color: "#d4d4d4"
    radius: 16

    function press(text) {
        keyboard.key_pressed(text, keyboard.shift_active)
    }
    function choose_layout(mode) {
        keyboard.layout_mode = mode
        keyboard.shift_active = false
    }

    Column {
        x: keyboard.padding
        y: keyboard.padding
        width: keyboard.width - 2 * keyboard.padding
        spacing: keyboard.spacing

        KeyboardRow {
            objectName: "keyboard_row_1"
            row_number: 1
            width: parent.width
            compact: keyboard.compact
            large: keyboard.large
            spacing: keyboard.spacing
            captions: keyboard.mode === 0 ? ["Ё", "Ә", "Ғ", "Қ", "Ң", "Ө", "Ұ", "Ү", "Һ", "І"]
                                          : ["1", "2", "3", "4", "5", "6", "7", "8", "9", "0"]
            stretches: [1, 1, 1, 1, 1, 1, 1, 1, 1, 1]
            onKey_clicked: (index, caption) => keyboard.press(caption)
        }
        KeyboardRow {
            id: row2
            objectName: "keyboard_row_2"
            row_number: 2
            width: parent.width
            compact: keyboard.compact
            large: keyboard.large
            spacing: keyboard.spacing
            captions: keyboard.mode === 0 ? ["Й", "Ц", "У", "К", "Е", "Н", "Г", "Ш", "Щ", "З", "Х"]
                    : keyboard.mode === 1 ? ["Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P", "-"]
                                          : ["-", "_", "/", "*", ".", ",", ":", ";", "(", ")", "№"]
            stretches: [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1]
            onKey_clicked: (index, caption) => keyboard.press(caption)
        }
        KeyboardRow {
            objectName: "keyboard_row_3"
            row_number: 3
            width: parent.width
            compact: keyboard.compact
            large: keyboard.large
            spacing: keyboard.spacing
            captions: keyboard.mode === 0 ? ["Ф", "Ы", "В", "А", "П", "Р", "О", "Л", "Д", "Ж", "Э"]
                    : keyboard.mode === 1 ? ["A", "S", "D", "F", "G", "H", "J", "K", "L", "@", "#"]
                                          : ["+", "=", "×", "÷", "%", "#", "@", "!", "?", "&", "$"]
            stretches: [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1]
            onKey_clicked: (index, caption) => keyboard.press(caption)
        }
        KeyboardRow {
            objectName: "keyboard_row_4"
            row_number: 4
            width: parent.width
            compact: keyboard.compact
            large: keyboard.large
            spacing: keyboard.spacing
            captions: keyboard.mode === 0 ? ["⇧", "Я", "Ч", "С", "М", "И", "Т", "Ь", "Б", "Ю", "⌫"]
                    : keyboard.mode === 1 ? ["⇧", "Z", "X", "C", "V", "B", "N", "M", ".", ":", "⌫"]
                                          : ["⇧", "[", "]", "{", "}", "<", ">", "^", "~", "|", "⌫"]
            // Shift and backspace as wide as a letter: a full touch target each.
            stretches: [1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1]
            active_index: keyboard.shift_active ? 0 : -1
            onKey_clicked: (index, caption) => {
                if (index === 0)
                    keyboard.shift_active = !keyboard.shift_active
                else if (index === 10)
                    keyboard.backspace_pressed()
                else
                    keyboard.press(caption)
            }
        }
        KeyboardRow {
            objectName: "keyboard_row_5"
            row_number: 5
            width: parent.width
            compact: keyboard.compact
            large: keyboard.large
            spacing: keyboard.spacing
            captions: ["АБВ", "ABC", "123", keyboard.space_text, keyboard.clear_text,
                       keyboard.done_text]
            stretches: [1, 1, 1, 3, 2, 2]
            active_index: keyboard.mode
            primary_index: 5
            onKey_clicked: (index, caption) => {
                if (index <= 2)
                    keyboard.choose_layout(index)
                else if (index === 3)
                    // The space goes out with shift set, whatever the shift state.
                    keyboard.key_pressed(" ", true)
                else if (index === 4)
                    keyboard.clear_pressed()
                else
                    keyboard.done_pressed()
            }
        }
    }
}
