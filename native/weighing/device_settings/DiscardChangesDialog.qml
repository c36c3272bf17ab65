import QtQuick
import Morvenkast.Weighing

// The unsaved-changes guard: a reload or a role switch over unsaved edits waits here until the
// operator stays with the edits or drops them and lets the waiting action run.
ModalBackdrop {
    id: dialog
    required property RootState root
    readonly property real panel_width: Math.min(width - 48, 590)

    color: "#66000000"

    Rectangle {
        id: panel
        // Screen readers announce a dialog and find its content inside it.
        Accessible.role: Accessible.Dialog
        Accessible.ignored: ModalCover.covers(panel)
        objectName: "DiscardChangesPanel"
        width: dialog.panel_width
        height: column.height + 48
        x: (dialog.width - width) / 2
        y: (dialog.height - height) / 2
        radius: 18
        color: "#ffffff"
        Column {
            id: column
            x: 24
            y: 24
            width: panel.width - 48
            spacing: 18
            TextLabel {
                objectName: "DiscardChangesTitle"
                width: parent.width
                wrapMode: Text.WordWrap
                elide: Text.ElideNone
                text: dialog.root.discard_title_text
                color: "#171717"
                font.pixelSize: 22
                font.weight: 700
            }
            StatusBadge {
                objectName: "DiscardChangesHint"
                width: parent.width
                warning: true
                text: dialog.root.discard_message_text
            }
            Row {
                width: parent.width
                height: 44
                spacing: 10
                PillButton {
                    objectName: "StayOnFormButton"
                    width: (parent.width - 10) / 2
                    height: 44
                    primary: true
                    caption: dialog.root.stay_text
                    onClicked: dialog.root.stay_on_form()
                }
                PillButton {
                    objectName: "DiscardAndContinueButton"
                    width: (parent.width - 10) / 2
                    height: 44
                    danger: true
                    caption: dialog.root.discard_continue_text
                    onClicked: dialog.root.discard_and_continue()
                }
            }
        }
    }
}
