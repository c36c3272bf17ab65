import QtQuick
import Morvenkast.Weighing

// A row of choices for one text of the form: the option equal to `current` is lit, a tap
// reports the option's id. The options share the row's width equally.
Item {
    id: row
    property var options: []  // [{ id, text, name }]
    property string current: ""
    signal chosen(string id)

    height: 44
    readonly property real cell: (width - 8 * Math.max(options.length - 1, 0)) / Math.max(options.length, 1)

    Repeater {
        model: row.options
        SegmentButton {
            required property var modelData
            required property int index
            objectName: modelData.name
            x: index * (row.cell + 8)
            width: row.cell
            text: modelData.text
            selected: row.current === modelData.id
            onClicked: row.chosen(modelData.id)
        }
    }
}
