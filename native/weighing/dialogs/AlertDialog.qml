import QtQuick
import Morvenkast.Weighing

// The station's message box: its title ("Внимание"), the root's `alert_text` with its `alert_detail_text`
// (the reported cause) smaller beneath it, and one button that closes it. It lies above every
// other dialog. The card grows with its text up to the window's room; a text taller still
// scrolls in its place, so the button always stands inside the card on its padding. The
// notice about damaged settings files is the same box with its own title and text.
DialogCard {
    id: dialog
    required property RootState root
    property string title_text: root.alert_title_text
    property string message_text: root.alert_text
    property string detail_text: root.alert_detail_text
    readonly property real inner_width: card_width - 80
    readonly property real text_height: message.implicitHeight
                                        + (detail_text !== "" ? 8 + detail.implicitHeight : 0)
    // The icon, title, text and button at their full heights, with the padding and spacing.
    readonly property real needed_height: 2 * 40 + 3 * 16 + 96 + title.implicitHeight
                                          + text_height + 64
    signal dismissed()

    card_width: root.dialog_width
    card_height: Math.min(root.dialog_max_height,
                          Math.max(root.tall_window ? 520 : 430, needed_height))
    card_border: 1

    // The text takes the spare height, and gives it back down to nothing when the card has
    // reached the window's room; the button stands on the bottom padding.
    BoxLayout {
        id: column
        size: dialog.card_height
        padding: 40
        spacing: 16
        minimums: [96, title.implicitHeight, 0, 64]
        preferreds: [96, title.implicitHeight, dialog.text_height, 64]
        maximums: [96, title.implicitHeight, dialog.card_height, 64]
        stretches: [0, 0, 1, 0]
    }
    Rectangle {
        x: 40 + (dialog.inner_width - 96) / 2
        y: column.positions[0] ?? 0
        width: 96
        height: 96
        radius: 48
        color: "#fee2e2"
        Icon {
            x: 24
            y: 24
            width: 48
            height: 48
            name: "alert"
            color: "#ef4444"
        }
    }
    TextLabel {
        id: title
        objectName: "AlertDialogTitle"
        x: 40
        y: column.positions[1] ?? 0
        width: dialog.inner_width
        horizontalAlignment: Text.AlignHCenter
        text: dialog.title_text
        color: "#171717"
        font.pixelSize: 30
        font.bold: true
    }
    Flickable {
        id: text_area
        objectName: "AlertDialogTextArea"
        x: 40
        // A short text stands in the middle of its cell, a long one from its top.
        y: (column.positions[2] ?? 0) + Math.max(0, (height - dialog.text_height) / 2)
        width: dialog.inner_width
        height: Math.min(column.sizes[2] ?? 0, dialog.text_height)
        contentWidth: width
        contentHeight: dialog.text_height
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        TextLabel {
            id: message
            objectName: "AlertDialogText"
            width: text_area.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            elide: Text.ElideNone
            text: dialog.message_text
            color: "#525252"
            font.pixelSize: 20
        }
        TextLabel {
            id: detail
            objectName: "AlertDialogDetail"
            y: message.implicitHeight + 8
            width: text_area.width
            visible: dialog.detail_text !== ""
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            elide: Text.ElideNone
            text: dialog.detail_text
            color: "#737373"
            font.pixelSize: 15
        }
    }
    ScrollIndicator {
        area: text_area
        x: 40 + dialog.inner_width + 12
    }
    DialogButton {
        objectName: "AlertDialogButton"
        x: 40
        y: column.positions[3] ?? 0
        width: dialog.inner_width
        height: 64
        text: dialog.root.alert_ok_caption
        icon: "check_circle"
        normal_color: "#262626"
        hover_color: "#404040"
        pressed_color: "#171717"
        onClicked: dialog.dismissed()
    }
}
