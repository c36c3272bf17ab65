import QtQuick
import Morvenkast.Weighing

// The touch keyboard of a product search. Every key changes the search text and searches at
// once; "ГОТОВО" searches once more and asks to close. The layout and shift are the root's,
// shared by every keyboard of the station.
OnScreenKeyboard {
    id: host
    required property RootState root
    property string query: ""
    // The new search text; the owner stores it, scrolls its list to the top and searches.
    signal search(string text)
    signal done

    space_text: root.keyboard_space_text
    clear_text: root.keyboard_clear_text
    done_text: root.keyboard_done_text
    onLayout_modeChanged: root.keyboard_layout = layout_mode
    onShift_activeChanged: root.keyboard_shift = shift_active
    onKey_pressed: (text, shift) => host.search(root.append_keyboard_text(host.query, text, shift))
    onBackspace_pressed: host.search(root.append_keyboard_text(host.query, "__BACKSPACE__", false))
    onClear_pressed: host.search("")
    onDone_pressed: host.done()

    // Binding elements survive the keyboard's own writes, which a plain binding would not.
    Binding { target: host; property: "layout_mode"; value: host.root.keyboard_layout }
    Binding { target: host; property: "shift_active"; value: host.root.keyboard_shift }
}
