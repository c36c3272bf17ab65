import QtQuick
import Morvenkast.Weighing

// The line under the gross weight while the weight is stable; with automatic printing on it
// says what the automatic print does with that weight.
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

    Rectangle {
        objectName: "StabilityBadgeGround"
        anchors.centerIn: line
        width: Math.min(line.width + 20, badge.width)
        height: line.height
        radius: height / 2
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
            // A long automatic-print state ("АВТОПЕЧАТЬ: ВЫБЕРИТЕ ОПЕРАТОРА") is wider than the
            // tile of a window below 1600 px: it shrinks to the tile, beside the dot, and is
            // read whole instead of running over the tile's border.
            width: Math.min(implicitWidth, Math.max(badge.width - 4 - 8 - 16, 0))
            height: parent.height
            text: badge.shown
            color: badge.ink
            font.pixelSize: 12
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 9
            elide: Text.ElideNone
            font.bold: true
            font.letterSpacing: 1.4
        }
    }
}
