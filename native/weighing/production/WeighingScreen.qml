import QtQuick
import QtQuick.Controls
import Morvenkast.Weighing

// Page 0, always present under the other pages: the product and the live weight on the left
// card, the actions and the session's counters on the right. Every value follows a root
// property; every tap is one root callback.
Item {
    id: screen
    required property RootState root

    readonly property bool is_short: root.short_window
    readonly property real pad: root.content_padding
    readonly property real card_pad: root.narrow_window ? 16 : 20
    readonly property real info_width: card.width - 2 * card_pad

    CardShadow { target: card; radius: 16; blur: 8; offset_y: 2; argb: "12000000" }
    Rectangle {
        id: card
        objectName: "WeighingCard"
        x: screen.pad
        y: screen.pad
        width: screen.root.left_card_width
        height: screen.height - 2 * screen.pad
        radius: 16
        color: "#ffffff"
        border.width: 1
        border.color: "#e5e5e5"
        clip: true

        Flickable {
            objectName: "WeighingCardFlickable"
            anchors.fill: parent
            contentWidth: width
            contentHeight: Math.max(height, cardColumn.implicitHeight + 2 * screen.card_pad)
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ListScrollBar { objectName: "WeighingCardVBar" }

            Column {
                id: cardColumn
                objectName: "WeighingCardColumn"
                x: screen.card_pad
                y: screen.card_pad
                width: screen.info_width
                spacing: screen.is_short ? 12 : 16

                Item {
                    objectName: "WeighingHeader"
                    width: parent.width
                    height: screen.is_short ? 76 : 82
                    TextLabel {
                        objectName: "WeighingTitle"
                        height: screen.is_short ? 32 : 36
                        verticalAlignment: Text.AlignVCenter
                        text: "Весовая станция"
                        color: "#171717"
                        font.pixelSize: screen.root.compact_window ? 22 : 24
                        font.weight: Font.DemiBold
                    }
                    Item {
                        id: chipRow
                        objectName: "WeighingStatusChips"
                        readonly property real spacing: screen.is_short ? 6 : 8
                        y: (screen.is_short ? 32 : 36) + 6
                        width: parent.width
                        height: screen.root.status_chip_height
                        // Each chip starts at its one-line width and the room left over is
                        // shared equally, so a long state takes what a short one leaves free;
                        // a line breaks only when the row as a whole is too narrow. Then the
                        // long lines give way first: no chip gets less than its own line or
                        // an equal third, whichever is smaller.
                        BoxLayout {
                            id: chipBoxes
                            readonly property real third: (chipRow.width - 2 * chipRow.spacing) / 3
                            size: chipRow.width
                            spacing: chipRow.spacing
                            minimums: [Math.min(scaleChip.implicitWidth, third),
                                       Math.min(printerChip.implicitWidth, third),
                                       Math.min(autoPrintChip.implicitWidth, third)]
                            preferreds: [scaleChip.implicitWidth, printerChip.implicitWidth,
                                         autoPrintChip.implicitWidth]
                            stretches: [1, 1, 1]
                        }
                        StatusIndicator {
                            id: scaleChip
                            x: chipBoxes.positions[0] ?? 0
                            objectName: "ScaleStatusChip"
                            width: chipBoxes.sizes[0] ?? 0
                            height: screen.root.status_chip_height
                            compact: screen.root.compact_window
                            show_icon: true
                            icon: "scales"
                            ok: screen.root.scale_connected
                            text: screen.root.scale_status_line
                        }
                        StatusIndicator {
                            id: printerChip
                            x: chipBoxes.positions[1] ?? 0
                            objectName: "PrinterStatusChip"
                            width: chipBoxes.sizes[1] ?? 0
                            height: screen.root.status_chip_height
                            compact: screen.root.compact_window
                            show_icon: true
                            icon: "printer"
                            ok: screen.root.printer_ready
                            tone: screen.root.printer_chip_tone(screen.root.printer_status_text)
                            text: screen.root.printer_status_text
                        }
                        StatusIndicator {
                            id: autoPrintChip
                            x: chipBoxes.positions[2] ?? 0
                            objectName: "AutoPrintStatusChip"
                            width: chipBoxes.sizes[2] ?? 0
                            height: screen.root.status_chip_height
                            compact: screen.root.compact_window
                            show_icon: true
                            icon: "repeat"
                            // A stopped or unreachable printer is a warning beside the red
                            // printer chip, not the green of a ready auto print.
                            ok: screen.root.auto_print_enabled
                                && !screen.root.auto_print_warns(screen.root.auto_print_status)
                            neutral: !screen.root.auto_print_enabled
                            text: !screen.root.auto_print_enabled ? screen.root.auto_print_off_text
                                  : screen.root.auto_print_status !== "" ? screen.root.auto_print_status
                                  : screen.root.auto_print_on_text
                        }
                    }
                }

                Item {
                    objectName: "ProductSearchBlock"
                    width: parent.width
                    height: 84
                    TextLabel {
                        objectName: "ProductSearchCaption"
                        width: parent.width
                        text: "Поиск товара"
                        color: "#a3a3a3"
                        font.pixelSize: 14
                        font.weight: Font.Medium
                    }
                    Rectangle {
                        id: searchField
                        objectName: "ProductSearchField"
                        // A tap opens the product picker.
                        Accessible.role: Accessible.Button
                        Accessible.ignored: ModalCover.covers(searchField)
                        Accessible.name: screen.root.product_name
                        Accessible.onPressAction: if (enabled && visible) screen.root.open_product_picker()
                        y: 26
                        width: parent.width
                        height: 58
                        radius: 16
                        border.width: 1
                        border.color: "#d4d4d4"
                        color: searchTouch.pressed ? "#e5e5e5" : searchTouch.containsMouse ? "#f5f5f5" : "#fafafa"
                        TextLabel {
                            Accessible.ignored: true
                            objectName: "ProductSearchText"
                            x: 20
                            width: parent.width - 40 - 24 - 8
                            height: parent.height
                            verticalAlignment: Text.AlignVCenter
                            elide: Text.ElideRight
                            text: screen.root.product_name
                            color: "#171717"
                            font.pixelSize: screen.root.narrow_window ? 15 : 18
                        }
                        CenteredIcon {
                            objectName: "ProductSearchIconBox"
                            x: parent.width - 20 - 24
                            height: parent.height
                            source: "search"
                            color: "#a3a3a3"
                            size: 24
                        }
                        MouseArea {
                            id: searchTouch
                            objectName: "ProductSearchTouch"
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: screen.root.open_product_picker()
                        }
                    }
                }

                Rectangle {
                    objectName: "ProductInfoCard"
                    width: parent.width
                    height: infoColumn.implicitHeight + 32
                    radius: 16
                    color: "#ecfdf5"
                    border.width: 1
                    border.color: "#a7f3d0"
                    Column {
                        id: infoColumn
                        x: 16
                        y: 16
                        width: parent.width - 32
                        spacing: 6
                        TextLabel {
                            objectName: "ProductNameCaption"
                            width: parent.width
                            text: "НАИМЕНОВАНИЕ"
                            color: "#059669"
                            font.pixelSize: 14
                            font.bold: true
                            font.letterSpacing: 0.8
                        }
                        TextLabel {
                            objectName: "ProductNameText"
                            width: parent.width
                            wrapMode: Text.WordWrap
                            elide: Text.ElideNone
                            text: screen.root.product_name
                            color: "#047857"
                            font.pixelSize: screen.root.narrow_window ? 22 : 28
                            font.bold: true
                        }
                        TextLabel {
                            objectName: "ProductDetailsText"
                            width: parent.width
                            wrapMode: Text.WordWrap
                            elide: Text.ElideNone
                            // Nothing to say of a product while none is chosen.
                            text: screen.root.product_id === 0 ? ""
                                  : "АРТИКУЛ: " + (screen.root.product_article === "" ? "—" : screen.root.product_article)
                                    + "     СРОК ГОДНОСТИ: "
                                    + (screen.root.product_shelf_life_days > 0 ? screen.root.product_shelf_life_days : "—")
                            color: "#047857"
                            font.family: "Consolas"
                            font.pixelSize: 14
                        }
                    }
                }

                Row {
                    objectName: "WeightTilesRow"
                    width: parent.width
                    height: screen.is_short ? 140 : 158
                    spacing: 16
                    WeightTile {
                        objectName: "GrossWeightTile"
                        root: screen.root
                        width: (parent.width - 16) / 2
                        height: parent.height
                        caption: "ВЕС БРУТТО"
                        value: screen.root.weight_text
                        // No scale: no live green where no weight can come from.
                        value_color: screen.root.scale_configured ? "#059669" : "#a3a3a3"
                        unit_color: "#8010b981"
                        stable: screen.root.weight_stable
                    }
                    WeightTile {
                        objectName: "NetWeightTile"
                        root: screen.root
                        width: (parent.width - 16) / 2
                        height: parent.height
                        caption: "ВЕС НЕТТО"
                        value: screen.root.net_weight_text
                        value_color: "#404040"
                        unit_color: "#737373"
                    }
                }
            }
        }
    }

    Item {
        id: actions
        objectName: "ActionColumn"
        x: screen.pad + screen.root.left_card_width + screen.root.column_gap
        y: screen.pad
        width: screen.root.right_column_width
        height: screen.height - 2 * screen.pad

        Column {
            id: stack
            objectName: "ActionStack"
            width: parent.width
            spacing: 16

            FilledActionButton {
                objectName: "PrintLabelButton"
                width: parent.width
                height: 56
                caption: screen.root.weighing_print_button_caption
                icon: "printer"
                base_color: "#059669"
                hover_color: "#10b981"
                press_color: "#047857"
                onClicked: screen.root.print_button_clicked()
            }
            Row {
                objectName: "RepeatBoxRow"
                spacing: 16
                OutlineActionButton {
                    objectName: "RepeatButton"
                    root: screen.root
                    width: (stack.width - 16) / 2
                    caption: "ПОВТОР"
                    icon: "repeat"
                    enabled_flag: !screen.root.reprint_busy
                    onClicked: screen.root.reprint_button_clicked()
                }
                OutlineActionButton {
                    objectName: "CloseBoxButton"
                    root: screen.root
                    width: (stack.width - 16) / 2
                    caption: "КОРОБ"
                    icon: "box"
                    enabled_flag: screen.root.box_package_count > 0
                    onClicked: screen.root.close_box_button_clicked()
                }
            }
            Row {
                objectName: "DeleteRow"
                spacing: 16
                OutlineActionButton {
                    objectName: "DeleteLastButton"
                    root: screen.root
                    width: (stack.width - 16) / 2
                    caption: "УДАЛИТЬ"
                    icon: "trash"
                    danger: true
                    enabled_flag: !screen.root.delete_pack_busy
                    onClicked: screen.root.delete_button_clicked()
                }
                Item {
                    objectName: "DeleteRowFiller"
                    width: (stack.width - 16) / 2
                    height: 1
                }
            }
            FilledActionButton {
                objectName: "PalletSheetButton"
                width: parent.width
                height: 52
                caption: "ПАЛЛЕТНЫЙ ЛИСТ"
                icon: "layers"
                base_color: "#b45309"
                hover_color: "#92400e"
                press_color: "#78350f"
                enabled_flag: !screen.root.pallet_sheet_busy
                onClicked: screen.root.pallet_sheet_button_clicked()
            }
        }
        SessionStatsCard {
            objectName: "SessionStatsCard"
            root: screen.root
            y: stack.height + 16
            width: parent.width
            height: parent.height - y
        }
    }
}
