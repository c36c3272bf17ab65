import QtQuick
import Morvenkast.Weighing

// The list a device field of the printer or scale form is chosen from: installed printers,
// COM ports or scale protocols, searched by every word of the query. A row hands its place
// in the list shown to apply_picked_device (-1: the system's default printer).
ModalBackdrop {
    id: dialog
    required property RootState root
    readonly property string mode: root.device_picker_mode
    readonly property bool protocols: mode === "scale-protocol"

    Rectangle {
        id: card
        // Screen readers announce a dialog and find its content inside it.
        Accessible.role: Accessible.Dialog
        Accessible.ignored: ModalCover.covers(card)
        objectName: "DevicePickerDialogPanel"
        width: Math.min(dialog.width - 48, 800)
        height: Math.min(dialog.height - 48, 640)
        x: (dialog.width - width) / 2
        y: (dialog.height - height) / 2
        radius: 32
        color: "#ffffff"

        readonly property real content_width: width - 40

        TextLabel {
            objectName: "DevicePickerTitle"
            x: 20
            y: 20
            width: card.content_width - 12 - 124
            height: 44
            verticalAlignment: Text.AlignVCenter
            text: dialog.protocols ? dialog.root.scale_protocol_text : dialog.root.device_picker_title_text
            font.pixelSize: 22
            font.weight: 700
        }
        PillButton {
            objectName: "DevicePickerClose"
            x: 20 + card.content_width - 124
            y: 20
            width: 124
            height: 44
            caption: dialog.root.dialog_close_caption
            onClicked: dialog.root.device_picker_mode = ""
        }
        KeypadField {
            id: search
            objectName: "DevicePickerSearch"
            x: 20
            y: 76
            width: card.content_width
            label: dialog.root.device_picker_search_text
            placeholder: dialog.root.device_picker_search_text
            text: dialog.root.device_picker_query
            onEdited: {
                dialog.root.device_picker_query = text
                dialog.root.device_picker_scroll = 0
            }
            onKeypad_clicked: dialog.root.open_keypad("device-search", dialog.root.device_picker_search_text,
                                                      dialog.root.device_picker_query, 0)
        }
        Flickable {
            id: list
            objectName: "DevicePickerList"
            x: 20
            y: search.y + search.height + 12
            width: card.content_width
            height: Math.max(card.height - 20 - y, 0)
            clip: true
            contentWidth: width
            contentHeight: Math.max(height, rows.implicitHeight)
            boundsBehavior: Flickable.StopAtBounds
            contentY: -dialog.root.device_picker_scroll
            onContentYChanged: dialog.root.device_picker_scroll = -contentY

            Column {
                id: rows
                width: list.width - 8
                spacing: 8
                ChoiceRow {
                    objectName: "DevicePickerDefaultRow"
                    visible: dialog.mode === "printer" && dialog.root.device_picker_query === ""
                    width: parent.width
                    label: dialog.root.default_text
                    value: dialog.root.default_windows_printer_text
                    show_check: true
                    selected: dialog.root.printer_windows_name === ""
                    onClicked: dialog.root.apply_picked_device(-1)
                }
                StatusBadge {
                    objectName: "DevicePickerNote"
                    visible: (dialog.protocols ? dialog.root.scale_protocol_rows_filtered.length
                                               : dialog.root.device_picker_rows.length) === 0
                    width: parent.width
                    text: dialog.root.device_picker_no_match_text
                }
                Repeater {
                    model: dialog.protocols ? [] : dialog.root.device_picker_rows
                    ChoiceRow {
                        required property var modelData
                        required property int index
                        objectName: "DevicePickerRow_" + index
                        width: rows.width
                        label: modelData.detail
                        value: modelData.label
                        show_check: true
                        selected: modelData.value === (dialog.mode === "printer" ? dialog.root.printer_windows_name
                                                     : dialog.mode === "printer-serial" ? dialog.root.printer_serial_port
                                                     : dialog.root.scale_serial_port)
                        onClicked: dialog.root.apply_picked_device(index)
                    }
                }
                Repeater {
                    model: dialog.protocols ? dialog.root.scale_protocol_rows_filtered : []
                    ChoiceRow {
                        required property var modelData
                        required property int index
                        objectName: "DevicePickerProtocol_" + index
                        width: rows.width
                        label: modelData.default_baud + " baud · " + modelData.framing
                        value: modelData.name
                        hint: modelData.description
                        show_check: true
                        selected: modelData.id === dialog.root.scale_protocol
                        onClicked: dialog.root.apply_picked_device(index)
                    }
                }
            }
        }
        ScrollIndicator {
            area: list
        }
    }
}
