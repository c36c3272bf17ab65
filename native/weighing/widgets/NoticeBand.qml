import QtQuick
import Morvenkast.Weighing

// The warning that stands (`notice_text`): an amber band along the foot of the content band,
// beside the rail, with the alert glyph, the text, its raw cause smaller beneath, how often it
// came and how many more wait behind it, and ЗАКРЫТЬ. It stays until the operator closes it or
// its cause ends. The screens stand above it, never beneath it: a warning that lasts must leave
// every line and button of the screen in sight (a floating banner on a full 1024x600 screen
// found no free place and covered the line under the gross weight or the page's actions).
Rectangle {
    id: band
    required property QtObject root
    readonly property bool shown: root.notice_text !== ""
    readonly property real pad: 8
    readonly property real gap: 12
    readonly property real icon_width: 20
    readonly property string shown_detail: {
        const lines = []
        if (root.notice_detail_text !== "") lines.push(root.notice_detail_text)
        if (root.notice_count > 1) lines.push(root.notice_repeated_text.arg(root.notice_count)
                                              .arg(root.notice_last_time))
        if (root.notice_waiting > 0) lines.push(root.notice_waiting_text.arg(root.notice_waiting))
        return lines.join("\n")
    }

    visible: shown
    height: shown ? Math.max(close.height, texts.height) + 2 * pad : 0
    color: "#b45309"

    CenteredIcon {
        objectName: "NoticeIcon"
        x: band.gap + 4
        width: band.icon_width
        height: band.height
        source: "alert"
        color: "#ffffff"
    }
    Column {
        id: texts
        x: band.gap + 4 + band.icon_width + band.gap
        y: (band.height - height) / 2
        width: Math.max(close.x - band.gap - x, 0)
        spacing: 2
        TextLabel {
            objectName: "NoticeText"
            width: parent.width
            text: band.root.notice_text
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: "#ffffff"
            wrapMode: Text.WordWrap
            elide: Text.ElideNone
        }
        TextLabel {
            objectName: "NoticeDetail"
            visible: text !== ""
            width: parent.width
            text: band.shown_detail
            font.pixelSize: 12
            color: "#fffbeb"
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            elide: Text.ElideNone
        }
    }
    DialogButton {
        id: close
        objectName: "NoticeClose"
        x: band.width - band.gap - width
        y: (band.height - height) / 2
        width: Math.min(implicitWidth + 40, band.width / 3)
        height: 44
        text: band.root.dialog_close_caption
        icon: "cross"
        normal_color: "#78350f"
        hover_color: "#92400e"
        pressed_color: "#451a03"
        onClicked: band.root.close_notice()
    }
}
