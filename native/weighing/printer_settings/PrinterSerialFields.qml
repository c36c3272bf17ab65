import QtQuick
import Morvenkast.Weighing

// COM port (chosen in the device picker) and speed of a serial printer.
Item {
    id: group
    required property RootState root

    implicitHeight: Math.max(port.implicitHeight, baud.implicitHeight)

    ChoiceRow {
        id: port
        objectName: "PrinterSerialPortField"
        width: group.width - 12 - baud.width
        label: group.root.printer_com_port_caption_2
        value: group.root.printer_serial_port !== "" ? group.root.printer_serial_port
                                                     : group.root.device_picker_com_text
        enabled: !group.root.printer_settings_busy
        onClicked: {
            group.root.device_picker_mode = "printer-serial"
            group.root.device_picker_query = ""
            group.root.device_picker_scroll = 0
        }
    }
    KeypadField {
        id: baud
        objectName: "PrinterBaudField"
        x: group.width - width
        width: Math.min(240, (group.width - 12) / 2)
        label: group.root.printer_com_speed_caption
        hint: "300–921600"
        text: group.root.printer_baud
        enabled: !group.root.printer_settings_busy
        onEdited: {
            group.root.printer_baud = text
            group.root.printer_settings_dirty = true
        }
        onKeypad_clicked: group.root.open_keypad("printer-baud", group.root.printer_com_speed_caption,
                                                 group.root.printer_baud, 2)
    }
}
