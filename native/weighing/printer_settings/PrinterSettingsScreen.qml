import QtQuick
import Morvenkast.Weighing

// The printer settings page: tabs, the role being edited, its role cards, the two sections
// (connection, compatibility) in a scroll area with the result line under them, and the
// actions. Every value lives in the root state; a control writes it or fires a callback.
Rectangle {
    id: page
    required property RootState root

    readonly property real pad: root.narrow_window ? 16 : 22
    readonly property real inner: Math.max(width - 2 * pad, 0)
    readonly property bool busy: root.printer_settings_busy

    // A role's printer state in the words of the diagnostics and the header chip, from the
    // same answers; a printer nothing has asked yet says so rather than guess.
    function role_state(role) {
        const word = role === "packPrinter" ? root.printer_pack_state_text
                   : role === "boxPrinter" ? root.printer_box_state_text
                   : role === "palletPrinter" ? root.printer_pallet_state_text : ""
        return word !== "" ? word : root.printer_word_not_asked_text
    }
    // What a role's card and the header say of its printer: the state, or that the role is
    // switched off in the settings (that setting, not a state). The host override wins over
    // the switch: its printer takes the role's labels, so its state is what the card says.
    function role_line(role, active, overridden) {
        return active || overridden ? role_state(role) : root.printer_role_disabled_caption
    }

    color: "#fafafa"

    // A page takes the input of the area it covers, so the weighing screen below is inert.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }

    SettingsTabBar {
        id: tabs
        objectName: "SettingsTabBar"
        x: page.pad
        y: page.pad
        width: page.inner
        active_page: page.root.current_page
        printers_text: page.root.settings_tab_printers
        scales_text: page.root.settings_tab_scales
        queue_text: page.root.settings_tab_queue
        diagnostics_text: page.root.settings_tab_diagnostics
        onPrinters_clicked: page.root.open_settings_tab(3)
        onScales_clicked: page.root.open_settings_tab(4)
        onQueue_clicked: page.root.open_settings_tab(1)
        onDiagnostics_clicked: page.root.open_settings_tab(2)
    }

    Item {
        id: header
        x: page.pad
        y: tabs.y + tabs.height + 10
        width: page.inner
        height: Math.max(44, title_block.implicitHeight)

        Column {
            id: title_block
            width: Math.max(parent.width - 176, 0)
            y: (parent.height - implicitHeight) / 2
            spacing: 3
            TextLabel {
                objectName: "PrinterSettingsTitle"
                width: parent.width
                text: page.root.printer_setup_title
                wrapMode: Text.WordWrap
                elide: Text.ElideNone
                color: "#171717"
                font.pixelSize: 24
                font.weight: 750
            }
            TextLabel {
                objectName: "PrinterSettingsSubtitle"
                width: parent.width
                // The role's printer in the words of the diagnostics and the header chip; a role
                // switched off in the settings says so, as that setting.
                text: page.root.printer_role_caption + " · "
                      + page.role_line(page.root.printer_role, page.root.printer_role_enabled,
                                       page.root.printer_override_target !== "")
                wrapMode: Text.WordWrap
                elide: Text.ElideNone
                color: "#737373"
                font.pixelSize: 12
            }
            TextLabel {
                objectName: "PrinterOverrideNotice"
                width: parent.width
                visible: page.root.printer_override_target !== ""
                // Which wins is said outright: the variable, over the form and its switch.
                text: (page.root.printer_role_enabled ? page.root.printer_override_text
                                                      : page.root.printer_override_off_text)
                      .arg(page.root.printer_override_target)
                wrapMode: Text.WordWrap
                elide: Text.ElideNone
                color: "#b45309"
                font.pixelSize: 13
                font.weight: 650
            }
        }
        PillButton {
            objectName: "PrinterReloadButton"
            x: parent.width - 164
            width: 164
            height: 44
            caption: page.busy ? page.root.working_text : page.root.settings_refresh_caption
            enabled_flag: !page.busy
            onClicked: page.root.reload_device_settings(false)
        }
    }

    Item {
        id: role_cards
        objectName: "PrinterRoleCards"
        readonly property int count: page.root.printer_role_rows.length
        readonly property real cell: (width - 6 * Math.max(count - 1, 0)) / Math.max(count, 1)
        x: page.pad
        y: header.y + header.height + 10
        width: page.inner
        height: 44
        Repeater {
            model: page.root.printer_role_rows
            PrinterRoleCard {
                required property var modelData
                required property int index
                root: page.root
                role_id: modelData.role ?? ""
                state_text: page.role_line(role_id, modelData.active !== false,
                                           modelData.overridden === true)
                x: index * (role_cards.cell + 6)
                width: role_cards.cell
            }
        }
    }

    Item {
        id: section_switch
        x: page.pad
        y: role_cards.y + role_cards.height + 10
        width: page.inner
        height: 44
        SegmentButton {
            objectName: "PrinterConnectionSection"
            width: (parent.width - 12) / 2
            text: page.root.connection_text
            selected: page.root.printer_role_index === 0
            enabled: !page.busy
            onClicked: {
                page.root.printer_role_index = 0
                page.root.printer_settings_scroll = 0
            }
        }
        SegmentButton {
            objectName: "PrinterCompatibilitySection"
            x: (parent.width - 12) / 2 + 12
            width: (parent.width - 12) / 2
            text: page.root.printer_compatibility_text
            selected: page.root.printer_role_index === 1
            enabled: !page.busy
            onClicked: {
                page.root.printer_role_index = 1
                page.root.printer_settings_scroll = 0
            }
        }
    }

    Flickable {
        id: scroll
        objectName: "PrinterSettingsScroll"
        x: page.pad
        y: section_switch.y + section_switch.height + 10
        width: page.inner
        height: Math.max(action_bar.y - 10 - y, 0)
        clip: true
        contentWidth: width
        contentHeight: Math.max(height, sections.implicitHeight + 4)
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        // The offset lives in the root so a page made again shows the place it was left at.
        contentY: -page.root.printer_settings_scroll
        onContentYChanged: page.root.printer_settings_scroll = -contentY

        Column {
            id: sections
            width: scroll.width - 8
            spacing: 12
            Loader {
                width: parent.width
                active: page.root.printer_role_index === 0
                visible: active
                sourceComponent: PrinterConnectionEditor { root: page.root }
            }
            Loader {
                width: parent.width
                active: page.root.printer_role_index === 1
                visible: active
                sourceComponent: PrinterLanguageForm { root: page.root }
            }
            Loader {
                width: parent.width
                active: page.root.printer_check_result !== ""
                visible: active
                sourceComponent: StatusBadge {
                    objectName: "PrinterSettingsStateBadge"
                    text: page.root.printer_check_result
                }
            }
        }
    }

    ScrollIndicator {
        area: scroll
    }

    Rectangle {
        id: action_bar
        objectName: "PrinterActionBar"
        x: page.pad
        y: page.height - page.pad - 68
        width: page.inner
        height: 68
        color: "#ffffff"
        border.width: 1
        border.color: "#e5e5e5"
        radius: 14

        TextLabel {
            objectName: "PrinterActionNote"
            x: 10
            y: 10
            width: Math.max(parent.width - 554, 0)
            height: 48
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.WordWrap
            elide: Text.ElideRight
            font.pixelSize: 12
            text: !page.busy && page.root.printer_settings_dirty ? page.root.unsaved_changes_text
                                                                 : page.root.settings_status
            color: page.root.printer_settings_dirty ? "#b45309" : "#737373"
        }
        PillButton {
            objectName: "PrinterDetectButton"
            x: parent.width - 536
            y: 10
            width: 186
            height: 44
            caption: page.root.printer_detect_caption
            enabled_flag: !page.busy
            onClicked: page.root.detect_printer()
        }
        PillButton {
            objectName: "PrinterTestButton"
            x: parent.width - 342
            y: 10
            width: 166
            height: 44
            caption: page.root.printer_test_caption
            enabled_flag: !page.busy
            onClicked: page.root.test_label()
        }
        PillButton {
            objectName: "PrinterSaveButton"
            x: parent.width - 168
            y: 10
            width: 158
            height: 44
            primary: true
            caption: page.busy ? page.root.working_text : page.root.settings_save_caption
            enabled_flag: !page.busy
            onClicked: page.root.save_printer_settings()
        }
    }
}
