import QtQuick
import Morvenkast.Weighing

// A row of keypad keys sharing its width: each key starts at its caption's width and the rest is
// split equally. A key reports its token, which is its caption unless `tokens` says otherwise.
Item {
    id: row
    property list<string> captions
    property list<string> tokens
    property real key_height: 56
    property real spacing: 9
    signal key_clicked(string token)

    // A key is never narrower than its caption.
    readonly property list<real> caption_widths:
        box.text_widths(captions, Qt.font({ "bold": true, "pixelSize": 22 }))

    height: key_height

    BoxLayout {
        id: box
        size: row.width
        spacing: row.spacing
        preferreds: row.caption_widths
        minimums: row.caption_widths
        cell_stretch: 1
    }
    Repeater {
        model: row.captions.length
        KeypadKey {
            required property int index
            objectName: row.objectName ? row.objectName + "_" + (index + 1) : ""
            x: box.positions[index] ?? 0
            width: box.sizes[index] ?? 0
            height: row.key_height
            text: row.captions[index]
            onClicked: row.key_clicked(row.tokens[index] ?? row.captions[index])
        }
    }
}
