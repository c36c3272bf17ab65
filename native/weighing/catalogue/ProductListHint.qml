import QtQuick
import Morvenkast.Weighing

// The hint beside the list title that the list can be dragged or moved by the arrows.
TextLabel {
    required property RootState root
    height: 32
    verticalAlignment: Text.AlignVCenter
    font.pixelSize: 11
    color: "#737373"
    text: root.catalog_scroll_hint
}
