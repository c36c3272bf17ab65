import QtQuick
import Morvenkast.Weighing

// Page 0, always present under the other pages. Its cards arrive with the weighing screen's
// own work; the frame keeps its place and padding.
Item {
    id: screen
    required property RootState root

    TextLabel {
        objectName: "WeighingScreenTitle"
        x: screen.root.content_padding
        y: screen.root.content_padding
        text: "Весовая станция"
        font.pixelSize: 28
        font.bold: true
    }
}
