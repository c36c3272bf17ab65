import QtQuick
import Morvenkast.Weighing

// The station's short notice: a green banner with the printer glyph and the text, wrapped onto
// more lines when one does not hold it, so that every word stands on the banner. A warning that
// holds nothing up (the network, the scale, a file) is an amber banner with the alert glyph, its
// raw cause smaller beneath the text. It only shows; the runtime hides it. A warning that stands
// until it is closed is the notice band's (NoticeBand.qml), never the toast's.
Item {
    id: toast
    required property QtObject root
    readonly property bool warning: root.toast_warning

    readonly property real inset: 16
    readonly property real icon_width: 20
    readonly property real gap: 8
    readonly property real text_room: width - 2 * inset - icon_width - gap

    // The 470/560 px dialog width of the frame's derived sizes; the site places the banner.
    width: root.compact_dialog_width
    height: banner.height

    CardShadow {
        target: banner
        radius: 16
        blur: 24
        offset_y: 8
        argb: "9910b981"
    }
    Rectangle {
        id: banner
        objectName: "ToastBanner"
        width: toast.width
        height: Math.max(52, message.height + (detail.visible ? detail.height + 4 : 0) + 24)
        radius: 16
        color: toast.warning ? "#b45309" : "#059669"
        CenteredIcon {
            objectName: "ToastIcon"
            x: toast.inset + (toast.text_room - message.width) / 2
            width: toast.icon_width
            height: 52
            y: (banner.height - height) / 2
            source: toast.warning ? "alert" : "printer"
            color: "#ffffff"
        }
        TextLabel {
            id: message
            objectName: "ToastText"
            x: toast.inset + toast.icon_width + toast.gap + (toast.text_room - width) / 2
            y: 12 + (banner.height - 24 - height - (detail.visible ? detail.height + 4 : 0)) / 2
            width: Math.min(implicitWidth, toast.text_room)
            text: toast.root.toast_text
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: "#ffffff"
            wrapMode: Text.WordWrap
            elide: Text.ElideNone
        }
        TextLabel {
            id: detail
            objectName: "ToastDetail"
            visible: text !== ""
            x: message.x
            y: message.y + message.height + 4
            width: Math.min(implicitWidth, toast.text_room)
            text: toast.root.toast_detail_text
            font.pixelSize: 12
            color: "#fef3c7"
            wrapMode: Text.WrapAnywhere
            elide: Text.ElideNone
        }
    }
}
