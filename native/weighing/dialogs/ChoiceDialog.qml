import QtQuick
import Morvenkast.Weighing

// A question the station puts while something waits on the operator's word: a title, what is
// going on and what the choice does, and one or two buttons. Without `confirm_text` it has the
// cancel button alone (a wait the operator may call off).
DialogCard {
    id: dialog
    required property RootState root
    property string icon: "alert"
    property string title_text: ""
    property string message_text: ""
    property string cancel_text: ""
    property string confirm_text: ""
    property string confirm_icon: "check_circle"
    readonly property real inner_width: card_width - 64
    signal cancelled()
    signal confirmed()

    card_width: root.small_dialog_width
    card_height: Math.min(root.dialog_max_height,
                          Math.max(360, 32 + 52 + 16 + title.implicitHeight + 16
                                            + message.implicitHeight + 16 + 56 + 32))

    // The spacer (cell 3) takes the spare height, so the buttons stand on the bottom padding.
    BoxLayout {
        id: column
        size: dialog.card_height
        padding: 32
        spacing: 16
        minimums: [52, title.implicitHeight, message.implicitHeight, 0, 56]
        preferreds: [52, title.implicitHeight, message.implicitHeight, 0, 56]
        maximums: [52, title.implicitHeight, message.implicitHeight, dialog.card_height, 56]
        stretches: [0, 0, 0, 1, 0]
    }
    CenteredIconBound {
        x: 32
        y: column.positions[0] ?? 0
        width: dialog.inner_width
        size: 52
        source: dialog.icon
        color: "#d97706"
    }
    TextLabel {
        id: title
        objectName: dialog.objectName + "Title"
        x: 32
        y: column.positions[1] ?? 0
        width: dialog.inner_width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        elide: Text.ElideNone
        text: dialog.title_text
        color: "#171717"
        font.pixelSize: 27
        font.bold: true
    }
    TextLabel {
        id: message
        objectName: dialog.objectName + "Text"
        x: 32
        y: column.positions[2] ?? 0
        width: dialog.inner_width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        elide: Text.ElideNone
        text: dialog.message_text
        color: "#525252"
        font.pixelSize: 17
    }
    Item {
        x: 32
        y: column.positions[4] ?? 0
        width: dialog.inner_width
        height: 56
        BoxLayout {
            id: buttons
            size: dialog.inner_width
            spacing: 12
            cell_stretch: 1
            preferreds: dialog.confirm_text !== "" ? [cancel.implicitWidth, confirm.implicitWidth]
                                                   : [cancel.implicitWidth]
        }
        DialogButton {
            id: cancel
            objectName: dialog.objectName + "Cancel"
            x: buttons.positions[0] ?? 0
            width: buttons.sizes[0] ?? 0
            height: 56
            text: dialog.cancel_text
            icon: "cross"
            normal_color: "#525252"
            hover_color: "#737373"
            pressed_color: "#404040"
            onClicked: dialog.cancelled()
        }
        DialogButton {
            id: confirm
            objectName: dialog.objectName + "Confirm"
            visible: dialog.confirm_text !== ""
            x: buttons.positions[1] ?? 0
            width: buttons.sizes[1] ?? 0
            height: 56
            text: dialog.confirm_text
            icon: dialog.confirm_icon
            // Amber deep enough for the white caption at 4.5:1 in every state (the page's too).
            normal_color: "#b45309"
            hover_color: "#92400e"
            pressed_color: "#78350f"
            onClicked: dialog.confirmed()
        }
    }
}
