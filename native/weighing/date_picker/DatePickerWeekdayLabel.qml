import QtQuick
import Morvenkast.Weighing

// A weekday name over a column of the date picker's grid.
TextLabel {
    property bool compact: false
    height: 24
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    elide: Text.ElideNone
    color: "#737373"
    font.pixelSize: compact ? 10 : 11
    font.weight: 750
}
