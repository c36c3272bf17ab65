import QtQuick
import Morvenkast.Weighing

// The station's message box: "Внимание", the root's `alert_text`, and one button that closes
// it. It lies above every other dialog. The notice about damaged settings files is the same
// box with its own title and text.
DialogCard {
    id: dialog
    required property RootState root
    property string title_text: "Внимание"
    property string message_text: root.alert_text
    readonly property real inner_width: card_width - 80
    signal dismissed()

    card_width: root.dialog_width
    card_height: Math.min(root.dialog_max_height, root.tall_window ? 520 : 430)
    card_border: 1

    // The title and the message share the spare height; the button stands on the bottom padding.
    BoxLayout {
        id: column
        size: dialog.card_height
        padding: 40
        spacing: 16
        minimums: [96, title.implicitHeight, message.implicitHeight, 64]
        maximums: [96, dialog.card_height, dialog.card_height, 64]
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
    TextLabel {
        id: message
        objectName: "AlertDialogText"
        x: 40
        y: column.positions[2] ?? 0
        width: dialog.inner_width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        elide: Text.ElideNone
        text: dialog.message_text
        color: "#525252"
        font.pixelSize: 20
    }
    DialogButton {
        objectName: "AlertDialogButton"
        x: 40
        y: column.positions[3] ?? 0
        width: dialog.inner_width
        height: 64
        text: "ПОНЯТНО"
        icon: "check_circle"
        normal_color: "#262626"
        hover_color: "#404040"
        pressed_color: "#171717"
        onClicked: dialog.dismissed()
    }
}
