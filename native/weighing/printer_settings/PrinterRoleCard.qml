import QtQuick
import Morvenkast.Weighing

// One printer role of the row of role cards with its printer's state; a tap asks the window to
// switch to it.
SegmentButton {
    id: card
    required property RootState root
    property string role_id: ""
    property string state_text: ""

    objectName: "PrinterRoleCard_" + role_id
    text: (role_id === "packPrinter" ? root.printer_role_package_caption
           : role_id === "boxPrinter" ? root.printer_role_box_caption
           : root.printer_role_pallet_caption) + (state_text !== "" ? " · " + state_text : "")
    selected: role_id === root.printer_role
    enabled: !root.printer_settings_busy
    onClicked: root.choose_printer_role(role_id)
}
