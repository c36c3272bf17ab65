import QtQuick
import QtQuick.Controls
import Morvenkast.Weighing

// The update page: the title with the status line, and one card with the installed version,
// the channel badge, the panels of the running step, the update protection box and the action
// buttons. Everything follows the root's update properties; the buttons call the root.
Rectangle {
    id: page
    required property RootState root

    readonly property bool compact: root.short_window
    readonly property bool narrow: root.narrow_window
    readonly property bool has_error: root.update_error !== ""
    readonly property bool offered: root.update_available
    readonly property bool ready: root.update_ready
    readonly property bool nothing_offered: !offered && !ready
    // The last step failed and nothing is offered: whether a newer version exists is not
    // known, so neither the badge nor the status line says anything about it.
    readonly property bool unknown: has_error && nothing_offered && !root.update_busy
    readonly property real padding: root.content_padding
    readonly property real card_padding: compact ? 18 : narrow ? 22 : 28
    readonly property real card_spacing: compact ? 10 : 14
    readonly property real card_width: Math.min(width - 2 * padding, 820)
    readonly property real card_inner_width: card_width - 2 * card_padding

    color: "#fafafa"

    // The page takes the input of the area it covers, so the weighing screen below is inert.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }

    Column {
        id: header
        x: page.padding
        y: page.padding
        width: page.width - 2 * page.padding
        height: page.compact ? 48 : 58
        spacing: 2
        TextLabel {
            objectName: "UpdateScreenTitle"
            width: parent.width
            elide: Text.ElideNone
            text: page.root.update_title
            color: "#171717"
            font.pixelSize: page.narrow ? 23 : 27
            font.weight: 800
        }
        TextLabel {
            objectName: "UpdateHeaderStatus"
            width: parent.width
            // A failure is told once, by the card's banner.
            text: page.has_error ? "" : page.root.update_status
            color: "#737373"
            font.pixelSize: 12
        }
    }

    Rectangle {
        id: card
        objectName: "UpdateCard"
        x: (page.width - page.card_width) / 2
        y: header.y + header.height + (page.narrow ? 12 : 18)
        width: page.card_width
        height: page.height - y - page.padding
        radius: 22
        border.width: 1
        border.color: page.has_error ? "#fca5a5" : page.offered ? "#6ee7b7" : "#e5e5e5"
        color: "#ffffff"
        clip: true

        // The actions stand at the foot of the card while everything fits; on a short window
        // with the USB section and the protection box open they follow the texts below them,
        // and the card scrolls, so no button lies over a note.
        Flickable {
            id: card_scroll
            objectName: "UpdateCardFlickable"
            anchors.fill: parent
            contentWidth: width
            contentHeight: Math.max(height, top.height + page.card_spacing + bottom.height
                                            + 2 * page.card_padding)
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ListScrollBar { objectName: "UpdateCardVBar" }

            Column {
                id: top
                x: page.card_padding
                y: page.card_padding
                width: page.card_inner_width
                spacing: page.card_spacing

                TextLabel {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideNone
                    text: page.root.update_current_version_caption
                    color: "#737373"
                    font.pixelSize: 11
                    font.weight: 750
                    font.letterSpacing: 0.9
                }
                TextLabel {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideNone
                    text: "Morvenkast"
                    color: "#171717"
                    font.pixelSize: page.compact ? 24 : 28
                    font.weight: 800
                }
                TextLabel {
                    objectName: "UpdateCurrentVersion"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideNone
                    text: page.root.update_current_version
                    color: "#171717"
                    font.pixelSize: page.compact ? 34 : 42
                    font.weight: 800
                }
                Item {
                    width: parent.width
                    height: page.compact ? 34 : 38
                    visible: !page.unknown
                    Rectangle {
                        objectName: "UpdateChannelBadge"
                        width: page.narrow ? 144 : 166
                        height: parent.height
                        x: (parent.width - width) / 2
                        radius: page.compact ? 17 : 19
                        color: page.ready || page.offered ? "#fffbeb" : "#d1fae5"
                        TextLabel {
                            objectName: "UpdateChannelBadgeText"
                            anchors.centerIn: parent
                            width: Math.min(implicitWidth, parent.width)
                            text: page.ready ? page.root.update_ready_caption
                                  : page.offered ? page.root.update_available_caption
                                  : page.root.update_up_to_date_caption
                            color: page.ready || page.offered ? "#b45309" : "#047857"
                            font.pixelSize: 11
                            font.weight: 800
                        }
                    }
                }
                TextLabel {
                    objectName: "UpdateChannelStatus"
                    width: parent.width
                    visible: !page.unknown
                    horizontalAlignment: Text.AlignHCenter
                    text: page.root.update_busy ? page.root.update_status
                          : page.offered ? page.root.update_available_caption + ": "
                                           + page.root.update_latest_version
                          : page.root.update_latest_installed_text
                    color: page.offered ? "#047857" : "#525252"
                    font.pixelSize: page.narrow ? 13 : 14
                    font.weight: page.offered ? 700 : 500
                }
                Loader {
                    width: parent.width
                    active: page.has_error
                    visible: active
                    sourceComponent: UpdateErrorBanner {
                        objectName: "UpdateErrorBanner"
                        root: page.root
                    }
                }
                Loader {
                    width: parent.width
                    active: page.offered
                    visible: active
                    sourceComponent: UpdateReleaseNotes {
                        objectName: "UpdateReleaseNotes"
                        root: page.root
                    }
                }
                Loader {
                    width: parent.width
                    active: page.root.update_state === "downloading" || page.ready
                    visible: active
                    sourceComponent: UpdateProgress {
                        objectName: "UpdateProgress"
                        root: page.root
                    }
                }
                Rectangle {
                    id: protection
                    objectName: "UpdateProtectionBox"
                    readonly property bool saved: page.root.update_rollback_available
                    readonly property real inset: page.compact ? 10 : 12
                    width: parent.width
                    height: Math.max(protection_column.implicitHeight + 2 * inset,
                                     saved ? (page.compact ? 122 : 138) : (page.compact ? 72 : 84))
                    radius: 15
                    border.width: 1
                    color: saved ? "#ecfdf5" : "#fafafa"
                    border.color: saved ? "#6ee7b7" : "#e5e5e5"
                    Column {
                        id: protection_column
                        x: protection.inset
                        y: protection.inset
                        width: parent.width - 2 * protection.inset
                        spacing: 3
                        TextLabel {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            elide: Text.ElideNone
                            text: page.root.update_protection_caption
                            color: protection.saved ? "#047857" : "#404040"
                            font.pixelSize: 10
                            font.weight: 800
                            font.letterSpacing: 0.8
                        }
                        TextLabel {
                            objectName: "UpdateBackupNote"
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: protection.saved ? page.root.update_previous_saved_note
                                                   : page.root.update_backup_note
                            color: "#262626"
                            font.pixelSize: page.compact ? 11 : 12
                            font.weight: 700
                        }
                        TextLabel {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: page.root.update_health_note
                            color: "#737373"
                            font.pixelSize: page.compact ? 10 : 11
                        }
                        Loader {
                            width: parent.width
                            active: protection.saved
                            visible: active
                            sourceComponent: ActionButton {
                                objectName: "RestorePreviousVersionButton"
                                style: "plain"
                                danger: true
                                height: page.compact ? 38 : 44
                                caption: page.root.update_restore_caption
                                font_size: page.compact ? 10 : 11
                                enabled_flag: !page.root.update_busy
                                onClicked: page.root.restore_dialog_visible = true
                            }
                        }
                    }
                }
            }

            // The actions gather at the foot of the card.
            Column {
                id: bottom
                x: page.card_padding
                y: card_scroll.contentHeight - page.card_padding - height
                width: page.card_inner_width
                spacing: page.card_spacing

                ActionButton {
                    objectName: "CheckUpdatesButton"
                    visible: !page.offered
                    width: parent.width
                    height: 54
                    font_size: 14
                    caption: page.root.update_busy ? page.root.update_checking_caption
                                                   : page.root.update_check_caption
                    enabled_flag: !page.root.update_busy
                    onClicked: page.root.check_update()
                }
                ActionButton {
                    objectName: "DownloadUpdateButton"
                    visible: page.offered && !page.ready
                    width: parent.width
                    height: 54
                    font_size: 14
                    caption: page.root.update_download_caption
                    enabled_flag: !page.root.update_busy
                    onClicked: page.root.download_update()
                }
                ActionButton {
                    objectName: "InstallUpdateButton"
                    visible: page.ready
                    width: parent.width
                    height: 54
                    font_size: 14
                    caption: page.root.update_install_caption
                    enabled_flag: !page.root.update_busy
                    onClicked: page.root.install_update()
                }
                Rectangle {
                    objectName: "UpdateDivider"
                    visible: page.nothing_offered
                    width: parent.width
                    height: 1
                    color: "#e5e5e5"
                }
                ActionButton {
                    objectName: "UsbUpdateToggleButton"
                    visible: page.nothing_offered
                    width: parent.width
                    height: 50
                    style: "plain"
                    caption: page.root.update_usb_panel_open ? page.root.update_usb_hide_caption
                                                             : page.root.update_usb_caption
                    enabled_flag: !page.root.update_busy
                    onClicked: page.root.update_usb_panel_open = !page.root.update_usb_panel_open
                }
                Loader {
                    width: parent.width
                    active: page.root.update_usb_panel_open && page.nothing_offered
                    visible: active
                    sourceComponent: UsbUpdatePanel {
                        objectName: "UsbUpdatePanel"
                        root: page.root
                    }
                }
            }
        }
    }
}
