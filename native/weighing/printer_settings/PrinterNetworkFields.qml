import QtQuick
import Morvenkast.Weighing

// Address and TCP port of a network printer; typing or the on-screen input edits them.
Item {
    id: group
    required property RootState root

    implicitHeight: Math.max(address.implicitHeight, port.implicitHeight)

    // The two fields share the row equally until the port, which never needs more than five
    // digits, reaches 228 px; the address takes every pixel beyond that.
    BoxLayout {
        id: row
        size: group.width
        spacing: 12
        cell_stretch: 1
        preferreds: [address.implicitWidth, port.implicitWidth]
        maximums: [Math.max(group.width, 0), 228]
    }

    KeypadField {
        id: address
        objectName: "PrinterAddressField"
        x: row.positions[0] ?? 0
        width: row.sizes[0] ?? 0
        label: group.root.printer_address_caption
        placeholder: "192.0.2.50"
        text: group.root.printer_host
        enabled: !group.root.printer_settings_busy
        onEdited: {
            group.root.printer_host = text
            group.root.printer_settings_dirty = true
        }
        onKeypad_clicked: group.root.open_keypad("printer-ip", group.root.printer_address_caption,
                                                 group.root.printer_host, 1)
    }
    KeypadField {
        id: port
        objectName: "PrinterPortField"
        x: row.positions[1] ?? 0
        width: row.sizes[1] ?? 0
        label: group.root.printer_port_caption
        hint: "1–65535"
        text: group.root.printer_port
        enabled: !group.root.printer_settings_busy
        onEdited: {
            group.root.printer_port = text
            group.root.printer_settings_dirty = true
        }
        onKeypad_clicked: group.root.open_keypad("printer-port", group.root.printer_port_caption,
                                                 group.root.printer_port, 2)
    }
}
