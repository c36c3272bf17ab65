import QtQuick
import Morvenkast.Weighing

// The connection section of the scale page: the connection kind (COM port, network, no
// hardware), the fields of that kind, and beside them the protocol while a real scale is
// chosen. Choices and typing change root properties and mark the scale form as edited. A
// damaged settings file chooses nothing: the card says what is wrong with it until the
// operator chooses.
Item {
    id: editor
    required property RootState root
    readonly property bool busy: root.scale_settings_busy
    readonly property string kind: root.scale_connection
    readonly property bool simulator: kind === "simulator"
    readonly property bool real_scale: kind === "serial" || kind === "tcp"
    readonly property real card_width: real_scale ? 0.6 * (width - 12) : width

    objectName: "ScaleConnectionEditor"
    height: Math.max(card.height, protocolCard.visible ? protocolCard.height : 0)

    function choose(id) {
        if (busy) return
        root.scale_connection = id
        root.scale_settings_dirty = true
        if (id === "simulator") {
            root.scale_protocol = "simulator"
            root.scale_protocol_name = "Simulator"
            root.scale_protocol_description = root.scale_simulator_hint
        } else if (root.scale_protocol === "simulator") {
            root.scale_protocol = "generic"
            root.scale_protocol_name = "Generic Text"
            root.scale_protocol_description = ""
        }
    }

    Rectangle {
        id: card
        objectName: "ConnectionCard"
        width: editor.card_width
        height: cardColumn.height + 32
        color: "#ffffff"
        border.width: 1
        border.color: "#e5e5e5"
        radius: 14
        Column {
            id: cardColumn
            x: 16
            y: 16
            width: card.width - 32
            spacing: 12
            TextLabel {
                objectName: "ConnectionCaption"
                width: parent.width
                wrapMode: Text.WordWrap
                elide: Text.ElideNone
                text: editor.root.connection_text
                color: "#262626"
                font.pixelSize: 16
                font.weight: 700
            }
            Row {
                objectName: "ConnectionKindRow"
                width: parent.width
                height: 44
                spacing: 12
                Repeater {
                    model: [
                        { id: "serial", name: "SerialKindButton", caption: editor.root.scale_com_port_caption },
                        { id: "tcp", name: "NetworkKindButton", caption: editor.root.scale_network_caption },
                        { id: "simulator", name: "SimulatorKindButton", caption: editor.root.scale_no_hardware_caption }
                    ]
                    SegmentButton {
                        required property var modelData
                        objectName: modelData.name
                        width: (cardColumn.width - 24) / 3
                        enabled: !editor.busy
                        selected: editor.kind === modelData.id
                        text: modelData.caption
                        onClicked: editor.choose(modelData.id)
                    }
                }
            }
            Loader {
                width: parent.width
                active: editor.kind === "tcp"
                visible: active
                sourceComponent: Row {
                    objectName: "ScaleNetworkRow"
                    width: cardColumn.width
                    spacing: 12
                    KeypadField {
                        objectName: "ScaleAddressField"
                        width: parent.width - 12 - portField.width
                        enabled: !editor.busy
                        label: editor.root.scale_address_caption
                        placeholder: "192.0.2.20"
                        text: editor.root.scale_host
                        onEdited: {
                            editor.root.scale_host = text
                            editor.root.scale_settings_dirty = true
                        }
                        onKeypad_clicked: editor.root.open_keypad("scale-host", label,
                                                                  editor.root.scale_host, 1)
                    }
                    KeypadField {
                        id: portField
                        objectName: "ScalePortField"
                        width: Math.min(228, (parent.width - 12) / 2)
                        enabled: !editor.busy
                        label: editor.root.scale_port_caption
                        hint: "1–65535"
                        text: editor.root.scale_port
                        onEdited: {
                            editor.root.scale_port = text
                            editor.root.scale_settings_dirty = true
                        }
                        onKeypad_clicked: editor.root.open_keypad("scale-port", label,
                                                                  editor.root.scale_port, 2)
                    }
                }
            }
            Loader {
                width: parent.width
                active: editor.kind === "serial"
                visible: active
                sourceComponent: Row {
                    objectName: "ScaleSerialRow"
                    width: cardColumn.width
                    spacing: 12
                    ChoiceRow {
                        objectName: "ScaleComPortChoice"
                        width: parent.width - 12 - speedField.width
                        enabled: !editor.busy
                        label: editor.root.printer_com_port_caption
                        value: editor.root.scale_serial_port !== "" ? editor.root.scale_serial_port
                                                                    : editor.root.device_picker_com_text
                        onClicked: {
                            if (editor.busy) return
                            editor.root.device_picker_mode = "scale-serial"
                            editor.root.device_picker_query = ""
                            editor.root.device_picker_scroll = 0
                        }
                    }
                    KeypadField {
                        id: speedField
                        objectName: "ScaleSpeedField"
                        width: Math.min(240, (parent.width - 12) / 2)
                        enabled: !editor.busy
                        label: editor.root.printer_com_speed_caption
                        hint: "300–3000000"
                        text: editor.root.scale_baud
                        onEdited: {
                            editor.root.scale_baud = text
                            editor.root.scale_settings_dirty = true
                        }
                        onKeypad_clicked: editor.root.open_keypad("scale-baud", label,
                                                                  editor.root.scale_baud, 2)
                    }
                }
            }
            Loader {
                width: parent.width
                active: editor.simulator
                visible: active
                sourceComponent: StatusBadge {
                    objectName: "ScaleSimulatorNote"
                    width: cardColumn.width
                    positive: true
                    text: editor.root.scale_simulator_hint
                }
            }
            Loader {
                width: parent.width
                active: !editor.simulator && !editor.real_scale
                        && editor.root.scale_file_damage !== ""
                visible: active
                sourceComponent: StatusBadge {
                    objectName: "ScaleFileDamageNote"
                    width: cardColumn.width
                    warning: true
                    text: editor.root.scale_file_damage_note_text + "\n"
                          + editor.root.scale_file_damage
                }
            }
        }
    }

    Rectangle {
        id: protocolCard
        objectName: "ScaleProtocolField"
        visible: editor.real_scale
        x: editor.card_width + 12
        width: editor.width - editor.card_width - 12
        height: protocolColumn.height + 32
        color: "#ffffff"
        border.width: 1
        border.color: "#e5e5e5"
        radius: 14
        Column {
            id: protocolColumn
            x: 16
            y: 16
            width: protocolCard.width - 32
            spacing: 12
            TextLabel {
                objectName: "ScaleProtocolCaption"
                width: parent.width
                wrapMode: Text.WordWrap
                elide: Text.ElideNone
                text: editor.root.scale_protocol_text
                color: "#262626"
                font.pixelSize: 16
                font.weight: 700
            }
            ChoiceRow {
                objectName: "ProtocolChoice"
                width: parent.width
                enabled: !editor.busy
                value: editor.root.scale_protocol_name
                hint: editor.root.scale_protocol_description
                onClicked: {
                    if (editor.busy) return
                    editor.root.device_picker_mode = "scale-protocol"
                    editor.root.device_picker_query = ""
                    editor.root.device_picker_scroll = 0
                }
            }
        }
    }
}
