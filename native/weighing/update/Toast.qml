import QtQuick
import Morvenkast.Weighing

// The station's short notice: a green banner with the printer glyph and the text, wrapped onto
// more lines when one does not hold it, so that every word stands on the banner. A warning that
// holds nothing up (the network, the scale, a file) is an amber banner with the alert glyph, its
// raw cause smaller beneath the text. It only shows; the runtime hides it.
// Between toasts it carries the warning that stands (`notice_text`): that one stays until the
// operator closes it (its ЗАКРЫТЬ) or its cause ends, and says how many more wait behind it.
Item {
    id: toast
    required property QtObject root
    readonly property bool notice: !root.toast_visible && root.notice_text !== ""
    readonly property bool warning: notice || root.toast_warning
    readonly property string shown_text: notice ? root.notice_text : root.toast_text
    readonly property string shown_detail: notice
        ? root.notice_detail_text
          + (root.notice_waiting > 0
             ? (root.notice_detail_text !== "" ? "\n" : "")
               + root.notice_waiting_text.arg(root.notice_waiting)
             : "")
        : root.toast_detail_text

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
                + (toast.notice ? close.height + 8 : 0)
        radius: 16
        color: toast.warning ? "#b45309" : "#059669"
        CenteredIcon {
            objectName: "ToastIcon"
            x: toast.inset + (toast.text_room - message.width) / 2
            width: toast.icon_width
            height: 52
            y: (banner.height - (toast.notice ? close.height + 8 : 0) - height) / 2
            source: toast.warning ? "alert" : "printer"
            color: "#ffffff"
        }
        TextLabel {
            id: message
            objectName: "ToastText"
            x: toast.inset + toast.icon_width + toast.gap + (toast.text_room - width) / 2
            y: 12 + (banner.height - (toast.notice ? close.height + 8 : 0) - 24 - height
                     - (detail.visible ? detail.height + 4 : 0)) / 2
            width: Math.min(implicitWidth, toast.text_room)
            text: toast.shown_text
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
            text: toast.shown_detail
            font.pixelSize: 12
            color: "#fef3c7"
            wrapMode: Text.WrapAnywhere
            elide: Text.ElideNone
        }
        DialogButton {
            id: close
            objectName: "NoticeClose"
            visible: toast.notice
            x: toast.inset
            y: banner.height - toast.inset + 4 - height
            width: toast.width - 2 * toast.inset
            height: 44
            text: toast.root.dialog_close_caption
            icon: "cross"
            normal_color: "#78350f"
            hover_color: "#92400e"
            pressed_color: "#451a03"
            onClicked: toast.root.close_notice()
        }
    }
}
