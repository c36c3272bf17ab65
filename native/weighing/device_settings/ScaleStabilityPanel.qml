import QtQuick
import Morvenkast.Weighing

// The stability section of the scale page: three ready presets of polling interval and
// number of readings, and the two values themselves. A preset is lit while both values are
// exactly its texts; pressing one fills both and marks the form as edited.
Rectangle {
    id: panel
    required property RootState root
    readonly property bool busy: root.scale_settings_busy

    objectName: "ScaleStabilityPanel"
    height: content.height + 32
    color: "#ffffff"
    border.width: 1
    border.color: "#e5e5e5"
    radius: 14

    Column {
        id: content
        x: 16
        y: 16
        width: panel.width - 32
        spacing: 12
        TextLabel {
            objectName: "StabilityTitle"
            width: parent.width
            wrapMode: Text.WordWrap
            elide: Text.ElideNone
            text: panel.root.scale_stability_text
            color: "#262626"
            font.pixelSize: 16
            font.weight: 700
        }
        TextLabel {
            objectName: "ScaleStabilityHint"
            width: parent.width
            wrapMode: Text.WordWrap
            elide: Text.ElideNone
            text: panel.root.scale_stability_hint_text
            color: "#737373"
            font.pixelSize: 12
        }
        Row {
            objectName: "PresetRow"
            width: parent.width
            height: 44
            spacing: 12
            Repeater {
                model: [
                    { name: "FastPresetButton", caption: panel.root.scale_preset_fast_caption + " · ~450 ms", polling: "150", samples: "3" },
                    { name: "BalancedPresetButton", caption: panel.root.scale_preset_balanced_caption + " · ~1 s", polling: "250", samples: "4" },
                    { name: "PrecisePresetButton", caption: panel.root.scale_preset_precise_caption + " · ~2.5 s", polling: "500", samples: "5" }
                ]
                SegmentButton {
                    required property var modelData
                    objectName: modelData.name
                    width: (content.width - 24) / 3
                    enabled: !panel.busy
                    selected: panel.root.scale_polling_ms === modelData.polling
                              && panel.root.scale_samples === modelData.samples
                    text: modelData.caption
                    onClicked: {
                        panel.root.scale_polling_ms = modelData.polling
                        panel.root.scale_samples = modelData.samples
                        panel.root.scale_settings_dirty = true
                    }
                }
            }
        }
        Row {
            width: parent.width
            spacing: 12
            KeypadField {
                objectName: "PollingIntervalField"
                width: (parent.width - 12) / 2
                enabled: !panel.busy
                label: panel.root.scale_polling_text
                hint: "50–60000"
                text: panel.root.scale_polling_ms
                onEdited: {
                    panel.root.scale_polling_ms = text
                    panel.root.scale_settings_dirty = true
                }
                onKeypad_clicked: panel.root.open_keypad("scale-polling", label,
                                                         panel.root.scale_polling_ms, 2)
            }
            KeypadField {
                objectName: "StabilityCountField"
                width: (parent.width - 12) / 2
                enabled: !panel.busy
                label: panel.root.scale_samples_text
                hint: "2–32"
                text: panel.root.scale_samples
                onEdited: {
                    panel.root.scale_samples = text
                    panel.root.scale_settings_dirty = true
                }
                onKeypad_clicked: panel.root.open_keypad("scale-samples", label,
                                                         panel.root.scale_samples, 2)
            }
        }
    }
}
