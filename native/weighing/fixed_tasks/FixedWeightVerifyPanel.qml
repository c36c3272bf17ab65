import QtQuick
import Morvenkast.Weighing

// The verify mode: one line that says whether the pack on the scale qualifies, and the button
// that records it and prints one label at the product's fixed weight. The verdict is the
// runtime's; the runtime checks everything again when the button fires.
Rectangle {
    id: panel
    required property RootState root

    readonly property bool short_: root.short_window
    readonly property bool in_tolerance: root.fixed_weight_ok
    readonly property real padding: short_ ? 10 : 14
    readonly property real inner_width: width - 2 * padding
    readonly property real message_height: short_ ? 38 : 48
    readonly property real button_height: short_ ? 50 : 56
    readonly property real block_height: message_height + (short_ ? 8 : 12) + button_height
    readonly property bool print_enabled: !root.fixed_busy && root.fixed_product_id > 0
                                          && root.weight_stable && in_tolerance && root.printer_ready

    objectName: "verify_card"
    radius: 16
    border.width: 1
    color: in_tolerance ? "#ecfdf5" : "#fafafa"
    border.color: in_tolerance ? "#6ee7b7" : "#e5e5e5"

    TextLabel {
        objectName: "message_text"
        width: Math.min(panel.inner_width - 24, 700)
        height: panel.message_height
        x: (panel.width - width) / 2
        y: (panel.height - panel.block_height) / 2
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
        elide: Text.ElideNone
        clip: true
        // The load that has its pack is told as the station knows it (to be taken off, or
        // perhaps another item), and a printer that is not ready takes no label: neither is
        // promised one. A passed control names the weight the label carries: the product's
        // fixed weight less its tray, not the fixed weight itself.
        text: panel.root.fixed_product_id === 0 ? panel.root.fixed_choose_product_text
            : panel.root.pan_pack_text !== "" ? panel.root.pan_pack_text
            : !panel.root.weight_stable ? panel.root.fixed_wait_stable_text
            : panel.in_tolerance && !panel.root.printer_ready
                ? panel.root.fixed_printer_not_ready_text
            : panel.in_tolerance
                ? panel.root.fixed_control_passed_text.arg(panel.root.fixed_label_weight)
            : panel.root.fixed_weight_out ? panel.root.fixed_out_of_range_text
                                          : panel.root.fixed_place_item_text
        color: panel.in_tolerance && panel.root.printer_ready && panel.root.pan_pack_number === ""
               ? "#047857" : "#525252"
        font.pixelSize: panel.short_ ? 12 : 14
        font.weight: 650
    }
    LargePrintButton {
        objectName: "print_button"
        width: Math.min(panel.inner_width - 24, 440)
        height: panel.button_height
        x: (panel.width - width) / 2
        y: (panel.height - panel.block_height) / 2 + panel.message_height + (panel.short_ ? 8 : 12)
        caption: panel.root.fixed_busy ? panel.root.fixed_batch_printing_text
                                       : panel.root.fixed_print_label_text
        enabled_flag: panel.print_enabled
        onClicked: panel.root.fixed_weight_print()
    }
}
