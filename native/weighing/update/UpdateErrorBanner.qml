import QtQuick
import Morvenkast.Weighing

// The last update error, in red, above the panels of the update card.
Rectangle {
    id: banner
    required property RootState root

    implicitHeight: Math.max(64, message.implicitHeight + 20)
    radius: 14
    color: "#fef2f2"
    border.width: 1
    border.color: "#fca5a5"

    TextLabel {
        id: message
        objectName: "UpdateErrorText"
        x: 14
        y: 10
        width: banner.width - 28
        height: banner.height - 20
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
        elide: Text.ElideNone
        text: banner.root.update_error
        color: "#b91c1c"
        font.pixelSize: 12
    }
}
