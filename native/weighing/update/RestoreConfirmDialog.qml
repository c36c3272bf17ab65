import QtQuick
import Morvenkast.Weighing

// Asks before the previous version is restored. Confirming closes the dialog first, so one
// opening can start one restore only.
DialogCard {
    id: dialog
    required property RootState root
    readonly property bool compact: root.short_window
    readonly property real padding: compact ? 24 : 34
    readonly property real spacing: compact ? 11 : 16
    readonly property real content_width: card_width - 2 * padding
    readonly property bool busy: root.update_busy

    // The same width as the other confirmations: 620 px, 760 px on a wide window.
    card_width: root.small_dialog_width
    card_height: Math.min(root.dialog_max_height, compact ? 390 : 430)
    card_radius: 30
    card_border: 1
    card_border_color: "#fcd34d"

    Column {
        x: dialog.padding
        y: dialog.padding
        width: dialog.content_width
        spacing: dialog.spacing
        CenteredIconBound {
            objectName: "RestoreConfirmIcon"
            width: parent.width
            size: dialog.compact ? 46 : 54
            source: "restore"
            color: "#d97706"
        }
        TextLabel {
            objectName: "RestoreConfirmTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: dialog.root.update_restore_question
            color: "#171717"
            font.pixelSize: dialog.compact ? 22 : 27
            font.weight: 750
            // The Russian question is a little wider than the card at 27 px: the title gives up
            // only what it must, so it is read whole on one line.
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 10
        }
        TextLabel {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            elide: Text.ElideNone
            text: dialog.root.update_restore_warning
            color: "#525252"
            font.pixelSize: dialog.compact ? 14 : 16
        }
        TextLabel {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: dialog.root.update_restart_note
            color: "#b45309"
            font.pixelSize: dialog.compact ? 13 : 14
            font.weight: 700
        }
    }
    Row {
        x: dialog.padding
        y: dialog.card_height - dialog.padding - 56
        spacing: 12
        DialogButton {
            objectName: "RestoreBackButton"
            width: (dialog.content_width - 12) / 2
            height: 56
            text: dialog.root.update_back_caption
            icon: "cross"
            normal_color: "#525252"
            hover_color: "#737373"
            pressed_color: "#404040"
            onClicked: dialog.root.restore_dialog_visible = false
        }
        // The confirmation buttons' face, built here because a busy restore also drops its
        // green glow: the face alone would still look ready to press.
        Item {
            id: confirm
            objectName: "RestoreConfirmButton"
            readonly property string icon: "restore"
            readonly property string text: dialog.root.update_restore_confirm_caption
            width: (dialog.content_width - 12) / 2
            height: 56

            CardShadow {
                objectName: "RestoreConfirmButtonShadow"
                target: confirm_face
                radius: 16
                blur: 24
                offset_y: 8
                argb: dialog.busy ? "00000000" : "5510b981"
            }
            Rectangle {
                id: confirm_face
                objectName: "RestoreConfirmButtonFace"
                Accessible.role: Accessible.Button
                Accessible.ignored: ModalCover.covers(confirm_face)
                Accessible.name: confirm.text
                Accessible.onPressAction: if (enabled && visible && confirm_area.enabled) confirm_restore()

                function confirm_restore() {
                    dialog.root.restore_dialog_visible = false
                    dialog.root.restore_previous_version()
                }
                width: confirm.width
                height: confirm.height
                radius: 16
                color: dialog.busy ? "#66059669"
                                   : confirm_area.pressed ? "#78350f"
                                                          : confirm_area.containsMouse ? "#92400e"
                                                                                       : "#b45309"
                Row {
                    anchors.centerIn: parent
                    spacing: 12
                    width: Math.min(24 + 12 + confirm_caption.implicitWidth, confirm_face.width)
                    CenteredIcon {
                        height: confirm_face.height
                        size: 24
                        source: confirm.icon
                        color: "#ffffff"
                    }
                    TextLabel {
                        Accessible.ignored: true
                        id: confirm_caption
                        objectName: "RestoreConfirmButtonCaption"
                        width: Math.min(implicitWidth, Math.max(confirm_face.width - 36, 0))
                        height: confirm_face.height
                        verticalAlignment: Text.AlignVCenter
                        text: confirm.text
                        color: "#ffffff"
                        font.pixelSize: 20
                        font.bold: true
                    }
                }
                MouseArea {
                    id: confirm_area
                    objectName: "RestoreConfirmButtonArea"
                    anchors.fill: parent
                    hoverEnabled: true
                    enabled: !dialog.busy
                    onClicked: confirm_face.confirm_restore()
                }
            }
        }
    }
}
