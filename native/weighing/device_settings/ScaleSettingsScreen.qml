import QtQuick
import Morvenkast.Weighing

// Page 4, the scale page of the settings: tab bar, title with the connection summary and the
// reload button, the section switch, the scrolled sub-form of the chosen section with the
// last check's result, and the action bar with the status line, check and save. Everything
// shown is a root property; every action is a root callback.
Rectangle {
    id: page
    required property RootState root
    readonly property real padding: root.narrow_window ? 16 : 22
    readonly property real inner_width: width - 2 * padding
    readonly property bool busy: root.scale_settings_busy

    color: "#fafafa"

    // The page takes the input of the area it covers, so the weighing screen below is inert.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }

    SettingsTabBar {
        id: tabs
        objectName: "ScaleSettingsTabs"
        x: page.padding
        y: page.padding
        width: page.inner_width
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
        objectName: "ScaleHeaderRow"
        x: page.padding
        y: tabs.y + tabs.height + 10
        width: page.inner_width
        height: Math.max(44, titleBlock.height)
        Column {
            id: titleBlock
            objectName: "ScaleTitleBlock"
            width: parent.width - 164 - 12
            spacing: 3
            TextLabel {
                objectName: "ScaleTitle"
                width: parent.width
                wrapMode: Text.WordWrap
                elide: Text.ElideNone
                text: page.root.scale_settings_title
                color: "#171717"
                font.pixelSize: 24
                font.weight: 750
            }
            TextLabel {
                objectName: "ScaleConnectionSummary"
                width: parent.width
                wrapMode: Text.WordWrap
                elide: Text.ElideNone
                // The scale's state as it is now (the chips' own), not as the page's load found
                // it: a scale that connects after the page opened says so.
                text: (page.root.scale_connected ? page.root.scale_connected_caption
                                                 : page.root.scale_disconnected_caption)
                      + " · " + page.root.scale_device_caption
                color: "#737373"
                font.pixelSize: 12
            }
        }
        PillButton {
            objectName: "ScaleReloadButton"
            x: parent.width - 164
            width: 164
            height: 44
            enabled_flag: !page.busy
            caption: page.busy ? page.root.working_text : page.root.settings_refresh_caption
            onClicked: page.root.reload_device_settings(true)
        }
    }

    Row {
        objectName: "ScaleSectionSwitch"
        x: page.padding
        y: header.y + header.height + 10
        width: page.inner_width
        height: 44
        spacing: 12
        SegmentButton {
            objectName: "ConnectionSectionButton"
            width: (parent.width - 12) / 2
            enabled: !page.busy
            selected: page.root.scale_settings_tab === 0
            text: page.root.connection_text
            onClicked: {
                page.root.scale_settings_tab = 0
                page.root.scale_settings_scroll = 0
            }
        }
        SegmentButton {
            objectName: "StabilitySectionButton"
            width: (parent.width - 12) / 2
            enabled: !page.busy
            selected: page.root.scale_settings_tab === 1
            text: page.root.scale_stability_text
            onClicked: {
                page.root.scale_settings_tab = 1
                page.root.scale_settings_scroll = 0
            }
        }
    }

    Flickable {
        id: scroll
        objectName: "ScaleSettingsScroll"
        x: page.padding
        y: header.y + header.height + 10 + 44 + 10
        width: page.inner_width
        height: Math.max(0, actionBar.y - 10 - y)
        clip: true
        contentWidth: width
        contentHeight: Math.max(height, column.height + 4)
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        contentY: -page.root.scale_settings_scroll
        onContentYChanged: if (moving || dragging) page.root.scale_settings_scroll = -contentY

        Column {
            id: column
            objectName: "ScaleSettingsColumn"
            width: scroll.width - 8
            spacing: 12
            Loader {
                width: column.width
                active: page.root.scale_settings_tab === 0
                visible: active
                sourceComponent: ScaleConnectionEditor { root: page.root; width: column.width }
            }
            Loader {
                width: column.width
                active: page.root.scale_settings_tab === 1
                visible: active
                sourceComponent: ScaleStabilityPanel { root: page.root; width: column.width }
            }
            Loader {
                width: column.width
                active: page.root.scale_probe_result !== ""
                visible: active
                sourceComponent: StatusBadge {
                    objectName: "ScaleSettingsStateBadge"
                    width: column.width
                    text: page.root.scale_probe_result
                }
            }
        }
    }

    Rectangle {
        id: actionBar
        objectName: "ScaleActionBar"
        x: page.padding
        y: page.height - page.padding - 68
        width: page.inner_width
        height: 68
        color: "#ffffff"
        border.width: 1
        border.color: "#e5e5e5"
        radius: 14
        TextLabel {
            objectName: "ScaleStatusLine"
            x: 10
            y: 10
            width: parent.width - 20 - 166 - 158 - 16
            height: 48
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.WordWrap
            elide: Text.ElideNone
            text: !page.busy && page.root.scale_settings_dirty ? page.root.unsaved_changes_text
                                                                : page.root.scale_settings_status
            color: page.root.scale_settings_dirty ? "#b45309" : "#737373"
            font.pixelSize: 12
        }
        PillButton {
            objectName: "ScaleCheckButton"
            x: parent.width - 10 - 158 - 8 - 166
            y: 10
            width: 166
            height: 44
            enabled_flag: !page.busy
            caption: page.root.scale_check_caption
            onClicked: page.root.probe_scale()
        }
        PillButton {
            objectName: "ScaleSaveButton"
            x: parent.width - 10 - 158
            y: 10
            width: 158
            height: 44
            primary: true
            enabled_flag: !page.busy
            caption: page.busy ? page.root.working_text : page.root.settings_save_caption
            onClicked: page.root.save_scale_settings()
        }
    }
}
