import QtQuick
import Morvenkast.Weighing

// A row of choices for one text of the form: the option equal to `current` is lit, a tap on
// another reports its id. A tap on the lit option changes nothing, so it reports nothing (the
// form would count it as an unsaved change). The options share the row's width equally.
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
            onClicked: {
                if (modelData.id !== row.current) row.chosen(modelData.id)
            }
        }
    }
}
