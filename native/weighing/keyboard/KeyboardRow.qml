import QtQuick
import Morvenkast.Weighing

// One row of the on-screen keyboard: its keys share the row's width by stretch factor, each
// starting at its caption's width and never narrower than the key minimum.
Item {
    id: row
    property int row_number: 1
    property list<string> captions
    property list<real> stretches
    property bool compact: false
    property bool large: false
    property real spacing: 4
    // The key shown lit, and the key in the filled look; -1 for none.
    property int active_index: -1
    property int primary_index: -1
    signal key_clicked(int index, string caption)
    readonly property real minimum_size: box.minimum_size

    height: probe.key_height

    // Carries the metrics every key of the row shares.
    KeyboardKey {
        id: probe
        visible: false
        compact: row.compact
        large: row.large
    }
    BoxLayout {
        id: box
        size: row.width
        spacing: row.spacing
        cell_minimum: probe.minimum_width
        preferreds: box.text_widths(row.captions, probe.caption_font)
        stretches: row.stretches
    }
    Repeater {
        model: row.captions.length
        KeyboardKey {
            required property int index
            objectName: "keyboard_key_" + row.row_number + "_" + (index + 1)
            x: box.positions[index] ?? 0
            width: box.sizes[index] ?? 0
            caption: row.captions[index]
            compact: row.compact
            large: row.large
            active: index === row.active_index
            primary: index === row.primary_index
            onClicked: row.key_clicked(index, caption)
        }
    }
}
