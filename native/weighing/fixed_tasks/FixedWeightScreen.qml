import QtQuick
import Morvenkast.Weighing

// Page 5: products printed at a fixed weight. A header with the status line and three status
// tiles, then the work card: the product selector, the live control weight against the
// product's label weight, the two modes and the panel of the chosen mode. Everything shown is
// a root property; every tap writes one or fires one root callback.
Rectangle {
    id: screen
    required property RootState root

    // The regular sizes need about 850 px of height once the card ends above the toast, so the
    // screen takes its short sizes in any window below the tall class, not only below 720 px:
    // otherwise the batch buttons hang across the card's bottom edge at 768 px.
    readonly property bool short_: root.short_window || !root.tall_window
    readonly property bool narrow: root.narrow_window
    readonly property real padding: root.content_padding
    readonly property real block_width: width - 2 * padding
    readonly property real header_height: short_ ? 84 : 104
    readonly property real page_spacing: narrow ? 10 : 14
    readonly property real card_width: Math.min(block_width, root.wide_window ? 1120 : 980)
    readonly property real card_padding: short_ ? 12 : 16
    readonly property real card_spacing: short_ ? 8 : 12
    readonly property real card_inner_width: card_width - 2 * card_padding
    // The product's weight window in words where a bound is missing ("от 495 г", "любой вес");
    // the runtime writes a missing upper bound as a sign that is no number.
    // Something lies on the scale (an item laid on before a product was chosen).
    readonly property bool item_on_scale: Number(root.weight_text.replace(",", ".")) >= 0.01
    readonly property real min_grams: Number(root.fixed_min_weight)
    readonly property real max_grams: Number(root.fixed_max_weight)
    readonly property string tolerance_range: isFinite(max_grams) && max_grams > 0
        ? root.tolerance_range_text.arg(root.fixed_min_weight).arg(root.fixed_max_weight)
        : min_grams > 0 ? root.tolerance_from_text.arg(root.fixed_min_weight)
                        : root.tolerance_any_text
    readonly property real selector_height: short_ ? 68 : 76
    // The weight tiles give up height, down to what their three lines need, where the card
    // would otherwise push the batch panel's buttons past its foot (a 600 px window). They take
    // the same height in both modes, so the rows do not move when the mode changes.
    readonly property real weight_tile_height: Math.max(84, Math.min(short_ ? 112 : 142,
                                                                     tile_room))
    // What the card's rows need with the weight tiles at their least.
    readonly property real card_need: card.height - tile_room + 84
    readonly property real tile_room: card.height - 2 * card_padding - cardTitle.height
                                      - 4 * card_spacing - selector_height - mode_height
                                      - batch_height
    // The batch panel's own need, in step with its column (FixedWeightBatchPanel): its fixed
    // rows, its text lines, its gaps and padding. Known here in either mode, so the tiles keep
    // their height when the other panel is shown.
    readonly property bool batch_caption: !root.short_window
    readonly property real batch_height: 2 * batch_padding
                                         + (batch_caption ? 6 : 5) * (short_ ? 5 : 7)
                                         + (short_ ? 46 + 36 + 8 + 44 : 56 + 44 + 12 + 48)
                                         + batchTitleProbe.implicitHeight
                                         + batchProgressProbe.implicitHeight
                                         + (batch_caption ? batchCaptionProbe.implicitHeight : 0)
    readonly property real status_height: short_ ? 34 : 38
    readonly property real status_gap: short_ ? 6 : 8
    readonly property real mode_height: short_ ? 48 : 52
    readonly property real side_box: narrow ? 128 : 138
    readonly property real batch_padding: short_ ? 8 : 12
    // The toast's top edge stands this far above the window's bottom (the station window places
    // it). Where the window leaves room, the card ends high enough that the action buttons at
    // its foot stay 4 px clear of it; a short window has no such room, and there the station
    // window puts the toast over the header.
    readonly property real toast_inset: 84
    readonly property real bottom_space: root.short_window
                                         ? padding
                                         : Math.max(padding, toast_inset + 4 - card_padding
                                                                 - batch_padding)
    // The weighing state: in tolerance, out of tolerance (a stable load), or waiting (for a
    // stable weight, or for an item on the empty scale).
    readonly property bool in_tolerance: root.fixed_weight_ok
    readonly property bool out_of_tolerance: root.fixed_weight_out

    color: "#fafafa"

    // The page takes the input of the area it covers, so the weighing screen below is inert.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }

    Item {
        id: header
        objectName: "header_block"
        x: screen.padding
        y: screen.padding
        width: screen.block_width
        height: screen.header_height

        Column {
            id: titleColumn
            x: screen.side_box + 10
            width: parent.width - 2 * (screen.side_box + 10)
            y: ((screen.short_ ? 44 : 58) - height) / 2
            spacing: 1
            TextLabel {
                objectName: "title_text"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: screen.root.fixed_title_text
                color: "#171717"
                font.pixelSize: screen.short_ ? 22 : 26
                font.weight: 750
            }
            TextLabel {
                objectName: "status_text"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: screen.root.fixed_status
                color: screen.in_tolerance ? "#047857" : "#737373"
                font.pixelSize: 11
            }
        }
        ActionButton {
            objectName: "refresh_button"
            x: parent.width - width
            y: screen.short_ ? 0 : 5
            width: screen.side_box
            height: screen.short_ ? 44 : 48
            style: "plain"
            caption: screen.root.fixed_refresh_text
            enabled_flag: !screen.root.fixed_busy
            onClicked: screen.root.load_fixed_weight()
        }
        Row {
            objectName: "status_row"
            y: (screen.short_ ? 44 : 58) + (screen.short_ ? 6 : 8)
            spacing: screen.status_gap
            readonly property real tile_width: (parent.width - 2 * screen.status_gap) / 3
            StatusIndicator {
                objectName: "scale_status_tile"
                width: parent.tile_width
                height: screen.status_height
                show_icon: true
                icon: "scales"
                compact: screen.narrow
                ok: screen.root.scale_connected
                text: screen.root.scale_connected ? screen.root.scale_connected_text
                      : !screen.root.scale_configured ? screen.root.scale_chip_unconfigured_text
                                                      : screen.root.scale_offline_text
            }
            StatusIndicator {
                objectName: "printer_status_tile"
                width: parent.tile_width
                height: screen.status_height
                show_icon: true
                icon: "printer"
                compact: screen.narrow
                ok: screen.root.printer_ready
                tone: screen.root.printer_chip_tone(screen.root.printer_status_text)
                text: screen.root.printer_status_text
            }
            StatusIndicator {
                objectName: "auto_print_tile"
                width: parent.tile_width
                height: screen.status_height
                show_icon: true
                icon: "repeat"
                compact: screen.narrow
                // What the automatic print does here now (waiting for the item, the batch mode,
                // out of tolerance, a stopped printer), as the weighing screen's chip says it:
                // "on" alone would promise a print where none comes by itself.
                ok: screen.root.auto_print_enabled
                    && !screen.root.auto_print_warns(screen.root.auto_print_status)
                neutral: !screen.root.auto_print_enabled
                text: !screen.root.auto_print_enabled ? screen.root.auto_print_off_text
                      : screen.root.auto_print_status !== "" ? screen.root.auto_print_status
                      : screen.root.auto_print_on_text
            }
        }
    }

    // Measures only: the line heights of the batch panel's three text rows.
    TextLabel {
        id: batchTitleProbe
        visible: false
        text: screen.root.fixed_label_count_text
        font.pixelSize: 10
        font.weight: 750
        Accessible.ignored: true
    }
    TextLabel {
        id: batchProgressProbe
        visible: false
        text: screen.root.fixed_queue_note_text
        font.pixelSize: screen.short_ ? 10 : 11
        Accessible.ignored: true
    }
    TextLabel {
        id: batchCaptionProbe
        visible: false
        text: screen.root.fixed_quick_pick_text
        font.pixelSize: 9
        font.weight: 700
        Accessible.ignored: true
    }

    CardShadow {
        target: card
        radius: 22
        blur: 10
        offset_y: 2
        argb: "0b000000"
    }
    Rectangle {
        id: card
        objectName: "work_card"
        x: screen.padding + (screen.block_width - width) / 2
        y: header.y + header.height + screen.page_spacing
        width: screen.card_width
        height: screen.height - y - screen.bottom_space
        color: "#ffffff"
        radius: 22
        border.width: 1
        border.color: "#e5e5e5"

        // A card shorter than its rows need with the weight tiles at their least (the band of a
        // warning that stands takes the foot of a 600 px window) scrolls them instead of
        // drawing the panel's buttons past its foot. (Its rows keep the card's indentation.)
        Flickable {
            id: card_scroll
            objectName: "work_card_scroll"
            width: card.width
            height: card.height
            contentHeight: Math.max(card.height, screen.card_need)
            interactive: contentHeight > height + 0.5
            boundsBehavior: Flickable.StopAtBounds
            clip: true

        TextLabel {
            id: cardTitle
            objectName: "card_title_text"
            x: screen.card_padding
            y: screen.card_padding
            width: screen.card_inner_width
            horizontalAlignment: Text.AlignHCenter
            text: screen.root.fixed_product_control_text
            color: "#737373"
            font.pixelSize: 11
            font.weight: 750
            font.letterSpacing: 0.9
        }
        Rectangle {
            id: selector
            objectName: "product_selector"
            // A tap opens the fixed-weight product picker.
            Accessible.role: Accessible.Button
            Accessible.ignored: ModalCover.covers(selector)
            Accessible.name: screen.root.fixed_product_name
            Accessible.onPressAction: if (enabled && visible && selectorTouch.enabled) screen.root.open_fixed_weight_picker()
            x: screen.card_padding
            y: cardTitle.y + cardTitle.height + screen.card_spacing
            width: screen.card_inner_width
            height: screen.selector_height
            radius: 16
            border.width: 1
            border.color: selectorTouch.containsMouse ? "#34d399" : "#d4d4d4"
            color: selectorTouch.pressed ? "#d1fae5" : selectorTouch.containsMouse ? "#ecfdf5"
                                                                                    : "#fafafa"
            Rectangle {
                x: 14
                y: (parent.height - 48) / 2
                width: 48
                height: 48
                radius: 14
                color: "#d1fae5"
                Icon {
                    x: 12
                    y: 12
                    width: 24
                    height: 24
                    name: "box"
                    color: "#059669"
                }
            }
            Column {
                x: 14 + 48 + 12
                width: parent.width - 2 * (14 + 48 + 12)
                anchors.verticalCenter: parent.verticalCenter
                spacing: 3
                TextLabel {
                    Accessible.ignored: true
                    objectName: "product_name_text"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: screen.root.fixed_product_name
                    color: "#171717"
                    font.pixelSize: screen.short_ ? 14 : 16
                    font.weight: 750
                }
                TextLabel {
                    objectName: "product_detail_text"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: screen.root.fixed_product_article === ""
                          ? screen.root.fixed_product_hint_text
                          : screen.root.fixed_article_text + " " + screen.root.fixed_product_article
                    color: "#737373"
                    font.pixelSize: 11
                }
            }
            TextLabel {
                x: parent.width - 14 - 48 + (48 - width) / 2
                anchors.verticalCenter: parent.verticalCenter
                text: "›"
                color: selectorTouch.containsMouse ? "#047857" : "#737373"
                font.pixelSize: 32
                font.weight: 500
            }
            MouseArea {
                id: selectorTouch
                objectName: "product_selector_touch"
                anchors.fill: parent
                hoverEnabled: true
                enabled: !screen.root.fixed_busy
                onClicked: screen.root.open_fixed_weight_picker()
            }
        }
        Row {
            id: weightTiles
            x: screen.card_padding
            y: selector.y + selector.height + screen.card_spacing
            spacing: screen.short_ ? 8 : 12
            readonly property real tile_width: (screen.card_inner_width - spacing) / 2
            Rectangle {
                objectName: "control_weight_tile"
                width: weightTiles.tile_width
                height: screen.weight_tile_height
                radius: 16
                border.width: 2
                color: screen.in_tolerance ? "#ecfdf5" : screen.out_of_tolerance ? "#fffbeb"
                                                                                  : "#fafafa"
                border.color: screen.in_tolerance ? "#34d399" : screen.out_of_tolerance ? "#fcd34d"
                                                                                         : "#d4d4d4"
                Column {
                    width: parent.width
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    TextLabel {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: screen.root.fixed_control_weight_text
                        color: "#737373"
                        font.pixelSize: 10
                        font.weight: 750
                        font.letterSpacing: 0.7
                    }
                    TextLabel {
                        objectName: "control_weight_value"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: screen.root.weight_text
                        color: screen.in_tolerance ? "#047857" : "#171717"
                        font.family: "Consolas"
                        font.pixelSize: screen.short_ ? 34 : 46
                        font.weight: 800
                    }
                    TextLabel {
                        objectName: "control_weight_state"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: "кг · " + (!screen.root.weight_stable
                                         ? screen.root.fixed_waiting_stable_text
                                         : screen.in_tolerance ? screen.root.fixed_in_tolerance_text
                                         : screen.out_of_tolerance
                                           ? screen.root.fixed_out_of_tolerance_text
                                           : screen.root.fixed_product_id <= 0 && screen.item_on_scale
                                             ? screen.root.fixed_choose_product_text.toUpperCase()
                                             : screen.root.fixed_scale_empty_text)
                        color: screen.in_tolerance ? "#047857" : screen.out_of_tolerance ? "#b45309"
                                                                                          : "#737373"
                        font.pixelSize: 10
                        font.weight: 750
                    }
                }
            }
            Rectangle {
                objectName: "label_weight_tile"
                width: weightTiles.tile_width
                height: screen.weight_tile_height
                radius: 16
                border.width: 1
                border.color: "#6ee7b7"
                color: "#ecfdf5"
                Column {
                    width: parent.width
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    TextLabel {
                        objectName: "label_weight_caption"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: screen.root.fixed_label_weight_text
                        color: "#047857"
                        font.pixelSize: 10
                        font.weight: 750
                        font.letterSpacing: 0.7
                    }
                    TextLabel {
                        objectName: "label_weight_value"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: screen.root.fixed_label_weight
                        color: "#047857"
                        font.family: "Consolas"
                        font.pixelSize: screen.short_ ? 34 : 46
                        font.weight: 800
                    }
                    TextLabel {
                        objectName: "label_weight_note"
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: "кг · " + screen.root.fixed_tolerance_text + " " + screen.tolerance_range
                        color: "#047857"
                        font.pixelSize: 10
                        font.weight: 650
                    }
                }
            }
        }
        Row {
            id: modes
            x: screen.card_padding
            y: weightTiles.y + screen.weight_tile_height + screen.card_spacing
            spacing: 10
            LargeActionButton {
                objectName: "verify_mode_button"
                width: (screen.card_inner_width - modes.spacing) / 2
                height: screen.mode_height
                text: screen.root.fixed_verify_print_text
                selected: screen.root.fixed_mode === "verify"
                enabled_flag: !screen.root.fixed_busy
                onClicked: screen.root.fixed_mode = "verify"
            }
            LargeActionButton {
                objectName: "batch_mode_button"
                width: (screen.card_inner_width - modes.spacing) / 2
                height: screen.mode_height
                text: screen.root.fixed_batch_mode_text
                selected: screen.root.fixed_mode === "batch"
                enabled_flag: !screen.root.fixed_busy
                onClicked: screen.root.fixed_mode = "batch"
            }
        }
        Loader {
            objectName: "verify_panel"
            x: screen.card_padding
            y: modes.y + screen.mode_height + screen.card_spacing
            width: screen.card_inner_width
            height: card_scroll.contentHeight - y - screen.card_padding
            active: screen.root.fixed_mode === "verify"
            sourceComponent: FixedWeightVerifyPanel { root: screen.root }
        }
        Loader {
            objectName: "batch_panel"
            x: screen.card_padding
            y: modes.y + screen.mode_height + screen.card_spacing
            width: screen.card_inner_width
            height: card_scroll.contentHeight - y - screen.card_padding
            active: screen.root.fixed_mode === "batch"
            sourceComponent: FixedWeightBatchPanel {
                root: screen.root
                short_: screen.short_
                padding: screen.batch_padding
            }
        }
        }
    }
}
