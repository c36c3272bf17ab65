import QtQuick
import Morvenkast.Weighing

// The compatibility section: the printer's command language, its command set with the
// profile the choices give, and the image memory and compression.
Column {
    id: form
    required property RootState root
    readonly property bool busy: root.printer_settings_busy

    spacing: 12

    function choose(property_name, id) {
        root[property_name] = id
        root.printer_settings_dirty = true
    }

    component Card: Rectangle {
        default property alias content: inner_column.data
        property string caption: ""
        property string hint: ""
        width: form.width
        height: inner_column.implicitHeight + 32
        color: "#ffffff"
        border.width: 1
        border.color: "#e5e5e5"
        radius: 14
        Column {
            id: inner_column
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 12
            TextLabel {
                width: parent.width
                text: caption
                wrapMode: Text.WordWrap
                elide: Text.ElideNone
                color: "#262626"
                font.pixelSize: 16
                font.weight: 700
            }
            SmallHintText {
                visible: hint !== ""
                width: parent.width
                text: hint
            }
        }
    }

    Card {
        objectName: "PrinterLanguageCard"
        caption: form.root.printer_language_caption
        hint: form.root.printer_language_hint
        ChoiceSegments {
            width: parent.width
            enabled: !form.busy
            current: form.root.printer_language
            options: [
                { id: "zpl", text: "ZPL", name: "PrinterLanguageZpl" },
                { id: "tspl", text: "TSPL", name: "PrinterLanguageTspl" },
                { id: "epl", text: "EPL", name: "PrinterLanguageEpl" },
                { id: "cpcl", text: "CPCL", name: "PrinterLanguageCpcl" }
            ]
            onChosen: id => form.choose("printer_language", id)
        }
        ChoiceSegments {
            width: parent.width
            enabled: !form.busy
            current: form.root.printer_language
            options: [
                { id: "dpl", text: "DPL", name: "PrinterLanguageDpl" },
                { id: "sbpl", text: "SBPL", name: "PrinterLanguageSbpl" },
                { id: "image", text: "ZPL Bitmap", name: "PrinterLanguageImage" },
                { id: "browser", text: "Windows", name: "PrinterLanguageWindows" }
            ]
            onChosen: id => form.choose("printer_language", id)
        }
    }

    Card {
        objectName: "PrinterCompatibilityCard"
        caption: form.root.printer_compatibility_caption
        hint: form.root.printer_compatibility_hint
        ChoiceSegments {
            width: parent.width
            enabled: !form.busy
            current: form.root.printer_compatibility
            options: [
                { id: "auto", text: form.root.printer_auto_caption, name: "PrinterCompatibilityAuto" },
                { id: "compatible", text: form.root.printer_compatible_caption, name: "PrinterCompatibilityCompatible" },
                { id: "advanced", text: form.root.printer_full_caption, name: "PrinterCompatibilityFull" }
            ]
            onChosen: id => form.choose("printer_compatibility", id)
        }
        StatusBadge {
            objectName: "PrinterProfileBadge"
            width: parent.width
            text: form.root.printer_profile_mode
        }
    }

    Card {
        objectName: "PrinterMemoryCard"
        caption: form.root.printer_memory_text
        hint: form.root.printer_image_memory_caption
        ChoiceSegments {
            width: parent.width
            enabled: !form.busy
            current: form.root.printer_image_memory
            options: [
                { id: "auto", text: form.root.printer_auto_caption, name: "PrinterMemoryAuto" },
                { id: "on", text: form.root.on_caption, name: "PrinterMemoryOn" },
                { id: "off", text: form.root.off_caption, name: "PrinterMemoryOff" }
            ]
            onChosen: id => form.choose("printer_image_memory", id)
        }
        ToggleRow {
            objectName: "PrinterZ64Switch"
            width: parent.width
            label: form.root.printer_z64_text
            state_text: form.root.printer_z64 ? "Z64" : "RLE"
            checked: form.root.printer_z64
            enabled: !form.busy
            onToggled: {
                form.root.printer_z64 = !form.root.printer_z64
                form.root.printer_settings_dirty = true
            }
        }
    }
}
