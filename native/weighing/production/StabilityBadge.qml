import QtQuick
import Morvenkast.Weighing

// The line under the gross weight while the weight is stable; with automatic printing on it
// says what the automatic print does with that weight. A line longer than the tile is wide
// (the pan's lines, in German the most) breaks onto a second line and shrinks as far as 9 px,
// so it is read whole inside the tile.
Item {
    id: badge
    objectName: "StabilityBadge"
    required property RootState root
    readonly property string shown: root.auto_print_enabled && root.auto_print_status !== ""
                                    ? root.auto_print_status : "СТАБИЛЬНО"
    // A line that says the printer cannot print what is put on the scale (stopped, out of
    // reach, failed) is a warning, never drawn in the colours of "ready"; both inks read at
    // 4.5:1 or better on their ground.
    readonly property bool warning: root.auto_print_enabled && root.auto_print_warns(shown)
    readonly property color ink: warning ? "#b91c1c" : "#047857"
    readonly property color ground: warning ? "#fef2f2" : "#ecfdf5"
    // The dot, its gap and the ground's rounding take this much beside the text.
    readonly property real room: Math.max(width - 4 - 8 - 20, 0)
    readonly property bool two_lines: probe.implicitWidth > room

    implicitHeight: two_lines ? 30 : 16

    // Measures only: the line on one line at its full size.
    TextLabel {
        id: probe
        visible: false
        text: badge.shown
        font.pixelSize: 12
        font.bold: true
        font.letterSpacing: 1.4
        elide: Text.ElideNone
    }

    Rectangle {
        objectName: "StabilityBadgeGround"
        anchors.centerIn: line
        width: Math.min(line.width + 20, badge.width)
        height: line.height
        radius: badge.two_lines ? 8 : height / 2
        color: badge.ground
    }

    Row {
        id: line
        anchors.horizontalCenter: parent.horizontalCenter
        height: parent.height
        spacing: 8
        StatusDot {
            anchors.verticalCenter: parent.verticalCenter
            width: 4
            height: 4
            size: 4
            color: badge.ink
        }
        TextLabel {
            objectName: "StabilityBadgeText"
            width: Math.min(probe.implicitWidth, badge.room)
            height: parent.height
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: badge.shown
            color: badge.ink
            font.pixelSize: 12
            font.bold: true
            font.letterSpacing: 1.4
            wrapMode: Text.WordWrap
            lineHeight: 0.9
            fontSizeMode: Text.Fit
            minimumPixelSize: 9
            elide: Text.ElideNone
        }
    }
}
