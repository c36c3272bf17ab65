import QtQuick
import Morvenkast.Weighing

// The connection section: how the printer is reached (Windows printer, network, COM port)
// with the fields of that kind, and for the pack printer the package auto-print switch.
Column {
    id: editor
    required property RootState root
    readonly property bool busy: root.printer_settings_busy

    spacing: 12

    Rectangle {
        objectName: "PrinterConnectionEditor"
        width: editor.width
        height: card.implicitHeight + 32
        color: "#ffffff"
        border.width: 1
        border.color: "#e5e5e5"
        radius: 14

        Column {
            id: card
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 12
            TextLabel {
                width: parent.width
                text: editor.root.connection_text
                wrapMode: Text.WordWrap
                elide: Text.ElideNone
                color: "#262626"
                font.pixelSize: 16
                font.weight: 700
            }
            SmallHintText {
                objectName: "PrinterConnectionHint"
                width: parent.width
                text: editor.root.printer_connection_hint
            }
            ChoiceSegments {
                width: parent.width
                enabled: !editor.busy
                current: editor.root.printer_connection
                options: [
                    { id: "windows_driver", text: editor.root.printer_windows_caption, name: "PrinterKindWindows" },
                    { id: "tcp", text: editor.root.printer_network_caption, name: "PrinterKindNetwork" },
                    { id: "serial", text: editor.root.printer_com_port_caption, name: "PrinterKindSerial" }
                ]
                onChosen: id => {
                    editor.root.printer_connection = id
                    editor.root.printer_settings_dirty = true
                }
            }
            Loader {
                width: parent.width
                active: editor.root.printer_connection === "windows_driver"
                visible: active
                sourceComponent: WindowsPrinterField { root: editor.root }
            }
            Loader {
                width: parent.width
                active: editor.root.printer_connection === "tcp"
                visible: active
                sourceComponent: PrinterNetworkFields { root: editor.root }
            }
            Loader {
                width: parent.width
                active: editor.root.printer_connection === "serial"
                visible: active
                sourceComponent: PrinterSerialFields { root: editor.root }
            }
        }
    }

    Loader {
        width: editor.width
        active: editor.root.printer_role === "packPrinter"
        visible: active
        sourceComponent: PackageAutoPrintToggle { root: editor.root }
    }
}
