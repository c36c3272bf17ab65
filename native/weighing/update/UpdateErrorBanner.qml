import QtQuick
import Morvenkast.Weighing

// The last update error, in red, above the panels of the update card: what was refused and
// why, and the update client's own words smaller beneath.
Rectangle {
    id: banner
    required property RootState root

    readonly property bool has_detail: banner.root.update_error_detail !== ""

    implicitHeight: Math.max(64, message.implicitHeight + (has_detail ? detail.implicitHeight + 4 : 0) + 20)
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
        height: banner.height - 20 - (banner.has_detail ? detail.implicitHeight + 4 : 0)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
        elide: Text.ElideNone
        text: banner.root.update_error
        color: "#b91c1c"
        font.pixelSize: 12
    }

    TextLabel {
        id: detail
        objectName: "UpdateErrorDetail"
        visible: banner.has_detail
        x: 14
        y: message.y + message.height + 4
        width: banner.width - 28
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WrapAnywhere
        elide: Text.ElideNone
        text: banner.root.update_error_detail
        color: "#7f1d1d"
        font.pixelSize: 10
    }
}
