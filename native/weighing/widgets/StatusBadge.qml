import QtQuick
import Morvenkast.Weighing

// A framed status text: grey, green while `positive`, amber while `warning` (which wins), or
// a printer state's colours by its `tone`.
Rectangle {
    id: badge
    property string text: ""
    property bool positive: false
    property bool warning: false
    // A printer's state takes its tone's colours (PrinterInk), as on every other screen.
    property string tone: ""

    implicitWidth: label.implicitWidth + 24
    implicitHeight: label.implicitHeight + 24
    radius: 10
    border.width: 1
    color: tone !== "" ? PrinterInk.ground(tone) : warning ? "#fffbeb" : positive ? "#ecfdf5" : "#f5f5f5"
    border.color: tone !== "" ? PrinterInk.edge(tone)
                  : warning ? "#fcd34d" : positive ? "#a7f3d0" : "#e5e5e5"

    TextLabel {
        id: label
        objectName: badge.objectName ? badge.objectName + "Text" : ""
        x: 12
        y: 12
        width: badge.width - 24
        text: badge.text
        wrapMode: Text.WordWrap
        elide: Text.ElideNone
        font.pixelSize: 12
        color: badge.tone !== "" ? PrinterInk.ink(badge.tone)
               : badge.warning ? "#b45309" : badge.positive ? "#047857" : "#525252"
    }
}
