import QtQuick
import Morvenkast.Weighing

// The confirmation before the last recorded package is deleted. It names the pack it deletes
// (the runtime read it before asking), so a pack recorded meanwhile is not the one taken back.
// The dialog closes before the deletion is asked for, so the runtime's answer shows on the
// screen without it.
DialogCard {
    id: dialog
    required property RootState root
    readonly property real inner_width: card_width - 64

    card_width: root.small_dialog_width
    card_height: Math.min(root.dialog_max_height, 390)

    // The spacer (cell 3) takes the spare height, so the buttons stand on the bottom padding.
    BoxLayout {
        id: column
        size: dialog.card_height
        padding: 32
        spacing: 16
        minimums: [52, title.implicitHeight, explanation.implicitHeight, 0, 56]
        preferreds: [52, title.implicitHeight, explanation.implicitHeight, 0, 56]
        maximums: [52, title.implicitHeight, explanation.implicitHeight, dialog.card_height, 56]
        stretches: [0, 0, 0, 1, 0]
    }
    CenteredIconBound {
        x: 32
        y: column.positions[0] ?? 0
        width: dialog.inner_width
        size: 52
        source: "trash"
        color: "#ef4444"
    }
    TextLabel {
        id: title
        objectName: "DeleteLastPackageTitle"
        x: 32
        y: column.positions[1] ?? 0
        width: dialog.inner_width
        horizontalAlignment: Text.AlignHCenter
        text: dialog.root.delete_pack_title_text
        color: "#171717"
        font.pixelSize: 27
        font.bold: true
    }
    TextLabel {
        id: explanation
        objectName: "DeleteLastPackageText"
        x: 32
        y: column.positions[2] ?? 0
        width: dialog.inner_width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        elide: Text.ElideNone
        text: (dialog.root.delete_pack_target !== "" ? dialog.root.delete_pack_target + "\n" : "")
              + dialog.root.delete_pack_body_text
        color: "#737373"
        font.pixelSize: 17
    }
    Item {
        objectName: "DeleteLastPackageButtons"
        x: 32
        y: column.positions[4] ?? 0
        width: dialog.inner_width
        height: 56
        BoxLayout {
            id: buttons
            size: dialog.inner_width
            spacing: 12
            cell_stretch: 1
            preferreds: [cancel.implicitWidth, confirm.implicitWidth]
        }
        DialogButton {
            id: cancel
            objectName: "DeleteLastPackageCancel"
            x: buttons.positions[0] ?? 0
            width: buttons.sizes[0] ?? 0
            height: 56
            text: dialog.root.delete_pack_cancel_caption
            icon: "cross"
            normal_color: "#525252"
            hover_color: "#737373"
            pressed_color: "#404040"
            onClicked: dialog.root.delete_pack_dialog_visible = false
        }
        DialogButton {
            id: confirm
            objectName: "DeleteLastPackageConfirm"
            x: buttons.positions[1] ?? 0
            width: buttons.sizes[1] ?? 0
            height: 56
            text: dialog.root.delete_pack_confirm_caption
            icon: "trash"
            normal_color: "#dc2626"
            hover_color: "#ef4444"
            pressed_color: "#b91c1c"
            onClicked: {
                dialog.root.delete_pack_dialog_visible = false
                dialog.root.delete_last_pack()
            }
        }
    }
}
