import QtQuick
import Morvenkast.Weighing

// Page 2, the printer check of the settings: the tab bar, the title with the last check's
// status line and "check all", and one card per printer role from the last check (or a note
// that no check has run). The cards' "configure" opens that role on the printer page.
Rectangle {
    id: page
    required property RootState root
    readonly property real padding: root.narrow_window ? 16 : 22
    readonly property real inner_width: width - 2 * padding
    readonly property bool busy: root.diagnostics_busy

    color: "#fafafa"

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }

    SettingsTabBar {
        id: tabs
        objectName: "DiagnosticsTabs"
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
        x: page.padding
        y: tabs.y + tabs.height + 10
        width: page.inner_width
        height: Math.max(44, titles.height)
        Column {
            id: titles
            width: parent.width - 164 - 12
            spacing: 3
            TextLabel {
                objectName: "DiagnosticsTitle"
                width: parent.width
                wrapMode: Text.WordWrap
                elide: Text.ElideNone
                text: page.root.diagnostics_title_text
                color: "#171717"
                font.pixelSize: 24
                font.weight: 750
            }
            TextLabel {
                objectName: "DiagnosticsStatus"
                width: parent.width
                wrapMode: Text.WordWrap
                elide: Text.ElideNone
                text: page.root.diagnostics_status
                color: "#737373"
                font.pixelSize: 12
            }
        }
        PillButton {
            objectName: "DiagnosticsCheckAllButton"
            x: parent.width - 164
            width: 164
            height: 44
            enabled_flag: !page.busy
            caption: page.busy ? page.root.working_text : page.root.diagnostics_check_all_text
            onClicked: page.root.poll_devices()
        }
    }

    Flickable {
        id: scroll
        objectName: "DiagnosticsScroll"
        x: page.padding
        y: header.y + header.height + 10
        width: page.inner_width
        height: Math.max(0, page.height - page.padding - y)
        clip: true
        contentWidth: width
        contentHeight: Math.max(height, list.height + 4)
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        contentY: -page.root.diagnostics_scroll
        onContentYChanged: if (moving || dragging) page.root.diagnostics_scroll = -contentY

        Column {
            id: list
            width: scroll.width - 8
            spacing: 12
            StatusBadge {
                objectName: "DiagnosticsHint"
                width: parent.width
                text: page.root.diagnostics_hint_text
            }
            Rectangle {
                objectName: "DiagnosticsEmptyNote"
                visible: page.root.diagnostics_device_rows.length === 0
                width: parent.width
                height: visible ? emptyColumn.height + 32 : 0
                color: "#ffffff"
                border.width: 1
                border.color: "#e5e5e5"
                radius: 14
                Column {
                    id: emptyColumn
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 8
                    TextLabel {
                        width: parent.width
                        text: page.root.diagnostics_run_check_text
                        color: "#262626"
                        font.pixelSize: 16
                        font.weight: 700
                    }
                    StatusBadge {
                        width: parent.width
                        text: page.root.diagnostics_status
                    }
                }
            }
            // One card per row, kept across a check's answer: a new list of rows of the same
            // length only changes what the cards say, so a tap under way on a card's button when
            // the answer comes is still that button's.
            Repeater {
                model: page.root.diagnostics_device_rows.length
                Rectangle {
                    id: card
                    required property int index
                    readonly property var modelData: page.root.diagnostics_device_rows[index] ?? ({})
                    readonly property bool configured: modelData.configured === true
                    readonly property bool reachable: modelData.reachable === true
                    // The state's colours are those every screen draws it in.
                    readonly property string tone: modelData.tone ?? "unknown"
                    // The state word's pill and the button under it: as wide as the word needs.
                    readonly property real side_width: Math.max(124, stateWord.implicitWidth + 24)
                    objectName: "DiagnosticsDeviceCard" + index
                    width: list.width
                    height: cardColumn.height + 32
                    color: "#ffffff"
                    radius: 14
                    border.width: 1
                    border.color: PrinterInk.edge(tone)
                    Column {
                        id: cardColumn
                        x: 16
                        y: 16
                        width: parent.width - 32 - 16 - card.side_width
                        spacing: 6
                        TextLabel {
                            width: parent.width
                            text: card.modelData.role_title ?? ""
                            color: "#737373"
                            font.pixelSize: 11
                            font.weight: 700
                        }
                        TextLabel {
                            width: parent.width
                            text: card.modelData.name ?? ""
                            color: "#171717"
                            font.pixelSize: 17
                            font.weight: 700
                        }
                        TextLabel {
                            width: parent.width
                            text: (card.modelData.transport ?? "") + " · " + (card.modelData.endpoint ?? "")
                                  + " · " + (card.modelData.checked_text ?? "")
                            color: "#525252"
                            font.pixelSize: 12
                        }
                        StatusBadge {
                            objectName: "DiagnosticsCardSummary" + card.index
                            width: parent.width
                            tone: card.tone
                            text: card.modelData.summary ?? card.modelData.details ?? ""
                        }
                        TextLabel {
                            objectName: "DiagnosticsCardCause"
                            width: parent.width
                            visible: (card.modelData.summary ?? "") !== ""
                                     && (card.modelData.details ?? "") !== ""
                            text: card.modelData.details ?? ""
                            color: "#737373"
                            font.pixelSize: 11
                            wrapMode: Text.WordWrap
                            maximumLineCount: 3
                            elide: Text.ElideRight
                        }
                    }
                    Column {
                        x: parent.width - 16 - card.side_width
                        y: 16
                        width: card.side_width
                        spacing: 8
                        Rectangle {
                            width: parent.width
                            height: 28
                            radius: 14
                            objectName: "DiagnosticsStatePill" + card.index
                            color: PrinterInk.ground(card.tone)
                            TextLabel {
                                id: stateWord
                                objectName: "DiagnosticsStateWord" + card.index
                                anchors.centerIn: parent
                                text: card.modelData.state_word ?? ""
                                color: PrinterInk.ink(card.tone)
                                font.pixelSize: 11
                                font.weight: 750
                            }
                        }
                        PillButton {
                            objectName: "DiagnosticsConfigure" + card.index
                            width: parent.width
                            height: 44
                            enabled_flag: !page.root.printer_settings_busy
                            caption: page.root.configure_text
                            onClicked: page.root.configure_device(card.modelData.role ?? "")
                        }
                    }
                }
            }
            // The day's warnings, newest first, for the operator who missed one.
            Rectangle {
                objectName: "DiagnosticsNoticeLog"
                width: parent.width
                height: noticeColumn.height + 32
                color: "#ffffff"
                border.width: 1
                border.color: "#e5e5e5"
                radius: 14
                Column {
                    id: noticeColumn
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 8
                    TextLabel {
                        objectName: "DiagnosticsNoticeLogTitle"
                        width: parent.width
                        text: page.root.notice_log_title_text
                        color: "#737373"
                        font.pixelSize: 11
                        font.weight: 700
                    }
                    TextLabel {
                        objectName: "DiagnosticsNoticeLogEmpty"
                        visible: page.root.notice_log.length === 0
                        width: parent.width
                        text: page.root.notice_log_empty_text
                        color: "#525252"
                        font.pixelSize: 14
                    }
                    Repeater {
                        model: page.root.notice_log
                        Column {
                            required property var modelData
                            required property int index
                            objectName: "DiagnosticsNotice" + index
                            width: noticeColumn.width
                            spacing: 2
                            TextLabel {
                                objectName: "DiagnosticsNoticeText" + parent.index
                                width: parent.width
                                wrapMode: Text.WordWrap
                                elide: Text.ElideNone
                                text: (parent.modelData.time ?? "") + " · " + (parent.modelData.text ?? "")
                                color: "#171717"
                                font.pixelSize: 14
                            }
                            TextLabel {
                                visible: text !== ""
                                width: parent.width
                                wrapMode: Text.WrapAnywhere
                                elide: Text.ElideNone
                                // A warning that came again while it stood says how often and
                                // when last, beneath its raw cause.
                                text: [parent.modelData.detail ?? "",
                                       (parent.modelData.count ?? 1) > 1
                                       ? page.root.notice_repeated_text.arg(parent.modelData.count)
                                             .arg(parent.modelData.last ?? "")
                                       : ""].filter(line => line !== "").join("\n")
                                color: "#737373"
                                font.pixelSize: 11
                            }
                        }
                    }
                }
            }
        }
    }
}
