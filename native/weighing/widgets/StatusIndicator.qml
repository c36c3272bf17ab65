import QtQuick
import Morvenkast.Weighing

// A pill-shaped status chip: a dot or pictogram and one line of text, green while good, red
// while bad, grey while neutral. Screen readers see its text.
Rectangle {
    id: chip
    property string text: ""
    property bool ok: true
    property bool neutral: false
    property bool show_icon: false
    property string icon: ""
    property bool compact: false
    // A printer's state chip takes its colours from the state's tone (PrinterInk), as every
    // other screen that shows that printer; empty for the other chips.
    property string tone: ""

    readonly property bool good: tone !== "" ? tone === "ready" : ok
    readonly property bool plain: tone !== "" ? tone === "unknown" : neutral
    readonly property real padding: compact ? 10 : 14
    readonly property real mark_width: show_icon ? 14 : 8
    // Both inks read at 4.5:1 or better on their pale grounds.
    readonly property color text_color: tone !== "" ? PrinterInk.ink(tone)
                                      : plain ? "#525252" : good ? "#047857" : "#b91c1c"
    readonly property color mark_color: tone !== "" ? PrinterInk.mark(tone)
                                      : plain ? "#737373" : !good ? "#ef4444"
                                      : show_icon ? "#059669" : "#10b981"

    implicitWidth: Math.max(compact ? 110 : 142, 2 * padding + mark_width + 8 + label.implicitWidth)
    height: compact ? 34 : 38
    radius: compact ? 17 : 19
    border.width: 1
    color: plain ? "#f5f5f5" : good ? "#1a10b981" : "#1aef4444"
    border.color: plain ? "#d4d4d4" : good ? "#3310b981" : "#33ef4444"

    // Mark and text stand centred as one group when the chip is wider than they need.
    readonly property real group_width: Math.min(mark_width + 8 + label.implicitWidth,
                                                 width - 2 * padding)
    readonly property real group_x: padding + (width - 2 * padding - group_width) / 2

    CenteredIcon {
        visible: chip.show_icon
        x: chip.group_x
        height: chip.height
        size: 14
        source: chip.icon
        color: chip.mark_color
    }
    StatusDot {
        visible: !chip.show_icon
        x: chip.group_x
        height: chip.height
        color: chip.mark_color
    }
    TextLabel {
        id: label
        objectName: chip.objectName ? chip.objectName + "Text" : ""
        x: chip.group_x + chip.mark_width + 8
        width: Math.max(chip.group_width - chip.mark_width - 8, 0)
        height: chip.height
        verticalAlignment: Text.AlignVCenter
        text: chip.text
        color: chip.text_color
        font.pixelSize: chip.compact ? 12 : 14
        font.weight: 500
        // The operator reads the whole state: a line too long for the chip breaks in two, and
        // only what still does not fit gets a smaller size, never below 10 px.
        wrapMode: Text.WordWrap
        lineHeight: 0.9
        fontSizeMode: Text.Fit
        minimumPixelSize: 10
    }
}
