import QtQuick
import Morvenkast.Weighing

// The Windows printer of the role; a tap opens the device picker on the installed printers.
ChoiceRow {
    id: field
    required property RootState root

    objectName: "WindowsPrinterField"
    label: root.printer_windows_caption
    value: root.printer_windows_name !== "" ? root.printer_windows_name
                                            : root.default_windows_printer_text
    enabled: !root.printer_settings_busy
    onClicked: {
        root.device_picker_mode = "printer"
        root.device_picker_query = ""
        root.device_picker_scroll = 0
    }
}
