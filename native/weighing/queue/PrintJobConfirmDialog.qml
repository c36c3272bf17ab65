import QtQuick
import Morvenkast.Weighing

// The question between a queue row's button and the action: retry (green), retry of a job the
// printer may already hold (amber, with the duplicate-label warning) or cancel (red). Only
// its confirm button fires resend_job or cancel_job, once, with the whole job id; both
// buttons close it, and its backdrop takes every touch without closing it.
DialogCard {
    id: dialog
    objectName: "PrintJobConfirmDialog"
    required property RootState root
    readonly property bool cancelling: root.queue_confirm_action === "cancel"
    readonly property bool uncertain_retry: !cancelling && root.queue_confirm_uncertain
    readonly property color accent_colour: cancelling ? "#dc2626"
                                           : uncertain_retry ? "#b45309" : "#059669"
    readonly property color accent_hover_colour: cancelling ? "#ef4444"
                                                 : uncertain_retry ? "#92400e" : "#10b981"
    readonly property color accent_pressed_colour: cancelling ? "#b91c1c"
                                                   : uncertain_retry ? "#78350f" : "#047857"
    readonly property string action_icon: cancelling ? "trash" : "list_repeat"
    readonly property string confirm_label: cancelling ? root.queue_confirm_cancel_caption
                                                       : root.queue_confirm_retry_caption
    readonly property real inner_width: card_width - 68
    property bool answered: false

    card_width: root.small_dialog_width
    card_height: Math.min(root.dialog_max_height, root.short_window ? 380 : 410)
    card_radius: 30

    function back_clicked() {
        root.queue_confirm_visible = false
    }
    function confirm_clicked() {
        // One showing acts at most once, even if a second tap arrives before it closes.
        if (answered) return
        answered = true
        if (root.queue_confirm_action === "retry")
            root.resend_job(root.queue_confirm_job_id)
        else
            root.cancel_job(root.queue_confirm_job_id)
        root.queue_confirm_visible = false
    }

    Rectangle {
        objectName: "PrintJobConfirmBorder"
        width: dialog.card_width
        height: dialog.card_height
        radius: 30
        color: "transparent"
        border.width: 1
        border.color: dialog.cancelling ? "#fca5a5" : dialog.uncertain_retry ? "#fcd34d"
                                                                            : "#6ee7b7"
    }

    // The spacer (cell 3) takes the spare height, so the buttons stand on the bottom padding.
    BoxLayout {
        id: column
        size: dialog.card_height
        padding: 34
        spacing: 16
        minimums: [54, title.implicitHeight, body.implicitHeight, 0, 56]
        preferreds: [54, title.implicitHeight, body.implicitHeight, 0, 56]
        maximums: [54, title.implicitHeight, body.implicitHeight, dialog.card_height, 56]
        stretches: [0, 0, 0, 1, 0]
    }
    CenteredIconBound {
        x: 34
        y: column.positions[0] ?? 0
        width: dialog.inner_width
        size: 54
        source: dialog.action_icon
        color: dialog.accent_colour
    }
    TextLabel {
        id: title
        objectName: "PrintJobConfirmTitle"
        x: 34
        y: column.positions[1] ?? 0
        width: dialog.inner_width
        horizontalAlignment: Text.AlignHCenter
        text: dialog.cancelling ? dialog.root.queue_confirm_cancel_title_text
                                : dialog.root.queue_confirm_retry_title_text
        color: "#171717"
        font.pixelSize: 27
        font.weight: 750
    }
    TextLabel {
        id: body
        objectName: "PrintJobConfirmBody"
        x: 34
        y: column.positions[2] ?? 0
        width: dialog.inner_width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        elide: Text.ElideNone
        // The job named as its row names its label: pack, box or pallet with its number and
        // product, in the window's language.
        text: (dialog.cancelling
               ? (dialog.root.queue_confirm_held ? dialog.root.queue_confirm_cancel_held_body_text
                  : dialog.root.queue_confirm_at_printer
                  ? dialog.root.queue_confirm_cancel_at_printer_body_text
                  : dialog.root.queue_confirm_owed
                  ? dialog.root.queue_confirm_cancel_owed_body_text
                  : dialog.root.queue_confirm_cancel_body_text)
               : dialog.uncertain_retry
               ? (dialog.root.queue_confirm_held ? dialog.root.queue_confirm_held_body_text
                  : dialog.root.queue_confirm_uncertain_body_text)
               : dialog.root.queue_confirm_retry_body_text)
              .arg(dialog.root.queue_confirm_job_title)
        color: dialog.root.queue_confirm_uncertain ? "#b45309" : "#525252"
        font.pixelSize: 17
    }
    Item {
        objectName: "PrintJobConfirmButtons"
        x: 34
        y: column.positions[4] ?? 0
        width: dialog.inner_width
        height: 56
        BoxLayout {
            id: buttons
            size: dialog.inner_width
            spacing: 12
            cell_stretch: 1
            preferreds: [back.implicitWidth, confirm.implicitWidth]
        }
        DialogButton {
            id: back
            objectName: "PrintJobConfirmBack"
            x: buttons.positions[0] ?? 0
            width: buttons.sizes[0] ?? 0
            height: 56
            text: dialog.root.queue_confirm_back_caption
            icon: "cross"
            normal_color: "#525252"
            hover_color: "#737373"
            pressed_color: "#404040"
            onClicked: dialog.back_clicked()
        }
        DialogButton {
            id: confirm
            objectName: "PrintJobConfirmButton"
            x: buttons.positions[1] ?? 0
            width: buttons.sizes[1] ?? 0
            height: 56
            text: dialog.confirm_label
            icon: dialog.action_icon
            normal_color: dialog.accent_colour
            hover_color: dialog.accent_hover_colour
            pressed_color: dialog.accent_pressed_colour
            onClicked: dialog.confirm_clicked()
        }
    }
}
