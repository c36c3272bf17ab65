import QtQuick
import Morvenkast.Weighing

// The batch mode: the number of labels (stepped, picked or typed on the label-quantity
// keypad), the run's progress, and the buttons that start and stop a run. The count lives in
// the root as text; the runtime reads and checks it when the run starts.
Rectangle {
    id: panel
    required property RootState root

    // The screen hands down its own size class: it may need the short sizes in a window that
    // is not short, to keep the action buttons inside the card and clear of the toast.
    property bool short_: root.short_window
    // The caption over the quick values follows the window, not the sizes: it costs one line.
    readonly property bool has_caption: !root.short_window
    readonly property bool busy: root.fixed_busy
    property real padding: short_ ? 8 : 12
    readonly property real inner_width: width - 2 * padding
    readonly property real key_side: short_ ? 46 : 56
    readonly property real quick_height: 44
    readonly property real button_height: short_ ? 44 : 48
    readonly property real track_height: short_ ? 8 : 12
    readonly property real spacing: short_ ? 5 : 7

    objectName: "batch_card"
    radius: 16
    border.width: 1
    color: busy ? "#fffbeb" : "#fafafa"
    border.color: busy ? "#fcd34d" : "#e5e5e5"

    function open_keypad() {
        root.quantity_input = ""
        root.quantity_dialog_visible = true
    }

    // Fixed rows keep their heights; the title and the progress line share what is left, their
    // texts at the top. The quick-value caption keeps its own height, so it stays over the keys
    // it names however tall the panel grows.
    BoxLayout {
        id: column
        size: panel.height
        padding: panel.padding
        spacing: panel.spacing
        minimums: panel.has_caption
                  ? [title.implicitHeight, panel.key_side, quickCaption.implicitHeight,
                     panel.quick_height, panel.track_height, progress.implicitHeight,
                     panel.button_height]
                  : [title.implicitHeight, panel.key_side, panel.quick_height, panel.track_height,
                     progress.implicitHeight, panel.button_height]
        maximums: panel.has_caption
                  ? [panel.height, panel.key_side, quickCaption.implicitHeight, panel.quick_height,
                     panel.track_height, panel.height, panel.button_height]
                  : [panel.height, panel.key_side, panel.quick_height, panel.track_height,
                     panel.height, panel.button_height]
        stretches: panel.has_caption ? [1, 0, 0, 0, 0, 1, 0] : [1, 0, 0, 0, 1, 0]
    }
    readonly property int row_offset: has_caption ? 1 : 0

    TextLabel {
        id: title
        objectName: "quantity_title"
        x: panel.padding
        y: column.positions[0] ?? 0
        width: panel.inner_width
        horizontalAlignment: Text.AlignHCenter
        text: panel.root.fixed_label_count_text
        color: "#737373"
        font.pixelSize: 10
        font.weight: 750
        font.letterSpacing: 0.8
    }
    Row {
        objectName: "stepper_row"
        y: column.positions[1] ?? 0
        x: panel.padding + Math.max(0, (panel.inner_width - width) / 2)
        spacing: 8
        KeypadKey {
            objectName: "minus_key"
            width: panel.key_side
            height: panel.key_side
            text: "−"
            enabled_flag: !panel.busy
            onClicked: panel.root.fixed_batch_count = panel.root.step_batch_count(panel.root.fixed_batch_count, -1)
        }
        Rectangle {
            id: count_box
            objectName: "count_box"
            // A tap opens the keypad for the count.
            Accessible.role: Accessible.Button
            Accessible.ignored: ModalCover.covers(count_box)
            Accessible.name: panel.root.fixed_label_count_text + ": " + panel.root.fixed_batch_count
            Accessible.onPressAction: if (enabled && visible && countTouch.enabled) panel.open_keypad()
            width: panel.short_ ? 150 : 180
            height: panel.key_side
            radius: 14
            border.width: 2
            border.color: countTouch.containsMouse ? "#10b981" : "#6ee7b7"
            color: countTouch.pressed ? "#a7f3d0" : "#ffffff"
            TextLabel {
                objectName: "count_text"
                anchors.centerIn: parent
                elide: Text.ElideNone
                text: panel.root.fixed_batch_count
                color: "#047857"
                font.family: "Consolas"
                font.weight: 800
                font.pixelSize: panel.short_ ? 24 : 30
            }
            MouseArea {
                id: countTouch
                anchors.fill: parent
                hoverEnabled: true
                enabled: !panel.busy
                onClicked: panel.open_keypad()
            }
        }
        KeypadKey {
            objectName: "plus_key"
            width: panel.key_side
            height: panel.key_side
            text: "+"
            enabled_flag: !panel.busy
            onClicked: panel.root.fixed_batch_count = panel.root.step_batch_count(panel.root.fixed_batch_count, 1)
        }
        ActionButton {
            objectName: "keypad_button"
            width: panel.short_ ? 126 : 160
            height: panel.key_side
            caption: panel.root.fixed_keypad_text
            enabled_flag: !panel.busy
            onClicked: panel.open_keypad()
        }
    }
    Loader {
        active: panel.has_caption
        x: panel.padding
        y: column.positions[2] ?? 0
        width: panel.inner_width
        sourceComponent: BatchQuickPick {
            objectName: "BatchQuickPick"
            root: panel.root
        }
    }
    // Only measured for the column while it exists; the height matches the caption's line.
    TextLabel {
        id: quickCaption
        visible: false
        text: panel.root.fixed_quick_pick_text
        font.pixelSize: 9
        font.weight: 700
        Accessible.ignored: true
    }
    Row {
        objectName: "quick_row"
        y: column.positions[2 + panel.row_offset] ?? 0
        x: panel.padding + Math.max(0, (panel.inner_width - width) / 2)
        spacing: 8
        Repeater {
            model: ["1", "5", "10", "25", "50", "100"]
            KeypadKey {
                required property string modelData
                objectName: "quick_key_" + modelData
                width: modelData === "100" ? 64 : 58
                height: panel.quick_height
                text: modelData
                enabled_flag: !panel.busy
                onClicked: panel.root.fixed_batch_count = modelData
            }
        }
    }
    Rectangle {
        objectName: "progress_track"
        x: panel.padding
        y: column.positions[3 + panel.row_offset] ?? 0
        width: panel.inner_width
        height: panel.track_height
        radius: panel.short_ ? 4 : 6
        color: "#e5e5e5"
        // The share printed, filled from the left as the caption beneath counts it: a bar
        // centred on the track reads as a busy sign with no progress at all.
        Rectangle {
            objectName: "progress_fill"
            width: panel.root.fixed_batch_total > 0
                   ? parent.width * Math.max(0, Math.min(1, panel.root.fixed_batch_printed
                                                            / panel.root.fixed_batch_total))
                   : 0
            x: 0
            height: parent.height
            radius: parent.radius
            color: panel.busy ? "#f59e0b" : "#10b981"
        }
    }
    TextLabel {
        id: progress
        objectName: "progress_text"
        x: panel.padding
        y: column.positions[4 + panel.row_offset] ?? 0
        width: panel.inner_width
        horizontalAlignment: Text.AlignHCenter
        text: panel.root.fixed_batch_total > 0
              ? panel.root.fixed_printed_text + " " + panel.root.fixed_batch_printed + " "
                + panel.root.fixed_of_text + " " + panel.root.fixed_batch_total
              : panel.root.fixed_queue_note_text
        color: "#525252"
        font.pixelSize: panel.short_ ? 10 : 11
    }
    Row {
        objectName: "button_row"
        y: column.positions[5 + panel.row_offset] ?? 0
        x: panel.padding + Math.max(0, (panel.inner_width - width) / 2)
        spacing: 10
        ActionButton {
            objectName: "cancel_button"
            width: 160
            height: panel.button_height
            style: "plain"
            danger: true
            caption: panel.root.fixed_cancel_text
            enabled_flag: panel.busy
            onClicked: panel.root.stop_batch()
        }
        ActionButton {
            objectName: "start_button"
            width: panel.short_ ? 200 : 230
            height: panel.button_height
            caption: panel.busy ? panel.root.fixed_batch_printing_text : panel.root.fixed_start_batch_text
            enabled_flag: !panel.busy && panel.root.fixed_product_id > 0 && panel.root.printer_ready
            onClicked: panel.root.fixed_weight_batch()
        }
    }
}
