import QtQuick
import Morvenkast.Weighing

// The caption above the quick-value keys of the batch panel.
TextLabel {
    required property RootState root
    horizontalAlignment: Text.AlignHCenter
    text: root.fixed_quick_pick_text
    color: "#737373"
    font.pixelSize: 9
    font.weight: 700
    font.letterSpacing: 0.7
}
