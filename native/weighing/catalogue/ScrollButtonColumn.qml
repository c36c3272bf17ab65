import QtQuick
import Morvenkast.Weighing

// "▲" at the top and "▼" at the bottom of a 52 px column beside a list: each press moves the
// list's offset by one step, never past either end, and a button at its end is disabled.
Item {
    id: column
    property real offset: 0
    property real lowest_offset: 0
    property real step: 164
    signal offset_moved(real offset)

    width: 52

    ScrollArrowButton {
        objectName: "up_button"
        width: 52
        height: 52
        text: "▲"
        enabled_flag: column.offset < 0
        onClicked: column.offset_moved(Math.min(0, column.offset + column.step))
    }
    ScrollArrowButton {
        objectName: "down_button"
        y: column.height - 52
        width: 52
        height: 52
        text: "▼"
        enabled_flag: column.offset > column.lowest_offset
        onClicked: column.offset_moved(Math.max(column.lowest_offset, column.offset - column.step))
    }
}
