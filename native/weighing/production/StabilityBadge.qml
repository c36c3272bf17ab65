import QtQuick
import Morvenkast.Weighing

// The line under the gross weight while the weight is stable; with automatic printing on it
// says what the automatic print does with that weight.
Item {
    id: badge
    objectName: "StabilityBadge"
    required property RootState root

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        height: parent.height
        spacing: 8
        StatusDot {
            anchors.verticalCenter: parent.verticalCenter
            width: 4
            height: 4
            size: 4
            color: "#10b981"
        }
        TextLabel {
            objectName: "StabilityBadgeText"
            // A long automatic-print state ("АВТОПЕЧАТЬ: ВЫБЕРИТЕ ОПЕРАТОРА") is wider than the
            // tile of a window below 1600 px: it shrinks to the tile, beside the dot, and is
            // read whole instead of running over the tile's border.
            width: Math.min(implicitWidth, Math.max(badge.width - 4 - 8 - 16, 0))
            height: parent.height
            text: badge.root.auto_print_enabled && badge.root.auto_print_status !== ""
                  ? badge.root.auto_print_status : "СТАБИЛЬНО"
            color: "#059669"
            font.pixelSize: 12
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 9
            elide: Text.ElideNone
            font.bold: true
            font.letterSpacing: 1.4
        }
    }
}
