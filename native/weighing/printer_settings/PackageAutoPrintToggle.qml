import QtQuick
import Morvenkast.Weighing

// The pack printer's switch for printing a package label on a stable weight; saved with the
// form like every other field.
Rectangle {
    id: card
    required property RootState root

    objectName: "PackageAutoPrintToggle"
    height: column.implicitHeight + 32
    color: "#ffffff"
    border.width: 1
    border.color: "#e5e5e5"
    radius: 14

    Column {
        id: column
        x: 16
        y: 16
        width: card.width - 32
        spacing: 12
        TextLabel {
            width: parent.width
            text: card.root.printer_role_package_caption
            wrapMode: Text.WordWrap
            elide: Text.ElideNone
            color: "#262626"
            font.pixelSize: 16
            font.weight: 700
        }
        ToggleRow {
            objectName: "PackageAutoPrintSwitch"
            width: parent.width
            label: card.root.package_auto_print_caption
            hint: card.root.package_auto_print_hint
            state_text: card.root.package_auto_print ? card.root.on_caption : card.root.off_caption
            checked: card.root.package_auto_print
            enabled: !card.root.printer_settings_busy
            onToggled: {
                card.root.package_auto_print = !card.root.package_auto_print
                card.root.printer_settings_dirty = true
            }
        }
    }
}
