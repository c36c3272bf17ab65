import QtQuick
import Morvenkast.Weighing

// Address and TCP port of a network printer; typing or the on-screen input edits them.
Item {
    id: group
    required property RootState root

    implicitHeight: Math.max(address.implicitHeight, port.implicitHeight)

    KeypadField {
        id: address
        objectName: "PrinterAddressField"
        width: group.width - 12 - port.width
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
        x: group.width - width
        width: Math.min(240, (group.width - 12) / 2)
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
