import QtQuick
import Morvenkast.Weighing

// The confirmation before the open print task is deleted. The dialog closes before the
// deletion is asked for, so the runtime's answer shows on the screen without it.
DialogCard {
    id: dialog
    required property RootState root
    readonly property real inner_width: card_width - 64

    card_width: root.small_dialog_width
    card_height: Math.min(root.dialog_max_height, 360)

    Column {
        x: 32
        y: 32
        width: dialog.inner_width
        spacing: 16
        CenteredIconBound {
            width: parent.width
            size: 52
            source: "trash"
            color: "#ef4444"
        }
        TextLabel {
            objectName: "TaskDeleteTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: dialog.root.task_delete_question_text
            color: "#171717"
            font.pixelSize: 27
            font.bold: true
        }
        TextLabel {
            objectName: "TaskDeleteName"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            text: dialog.root.task_detail_title + " · #" + dialog.root.task_detail_id
            color: "#737373"
            font.pixelSize: 17
        }
    }
    Row {
        x: 32
        y: dialog.card_height - 32 - 56
        spacing: 12
        DialogButton {
            objectName: "TaskDeleteCancel"
            width: (dialog.inner_width - 12) / 2
            height: 56
            text: dialog.root.fixed_cancel_text
            icon: "cross"
            normal_color: "#525252"
            hover_color: "#737373"
            pressed_color: "#404040"
            onClicked: dialog.root.task_delete_confirm_visible = false
        }
        DialogButton {
            objectName: "TaskDeleteConfirm"
            width: (dialog.inner_width - 12) / 2
            height: 56
            text: dialog.root.task_delete_text
            icon: "trash"
            normal_color: "#dc2626"
            hover_color: "#ef4444"
            pressed_color: "#b91c1c"
            onClicked: {
                dialog.root.task_delete_confirm_visible = false
                dialog.root.delete_job()
            }
        }
    }
}
