import QtQuick
import Morvenkast.Weighing

// The two product pickers share this dialog: title and note, the search row, the touch keyboard
// while it is open, the product rows with their scroll buttons or a note when there are none,
// and the close button. Each picker names its root values and the callbacks it fires; the
// dialog keeps nothing of its own.
ModalBackdrop {
    id: dialog
    required property RootState root
    property bool fixed: false
    property string title: ""
    property string note: ""
    property string query: ""
    property real offset: 0
    property var rows: []
    property string empty_text: ""
    property string find_caption: ""
    property bool busy: false
    property int chosen_id: 0
    property bool rows_busy: false
    property real height_cap: 520
    property real scroll_step: 144
    // The dialog's own writes; the picker stores each in its root property.
    signal query_changed(string text)
    signal offset_changed(real offset)
    signal search(string text)
    signal picked(int index)
    signal close

    readonly property bool low: root.short_window
    readonly property real pad: low ? 16 : 24
    readonly property real row_height: low ? 48 : 52
    readonly property bool keyboard: root.picker_keyboard_visible
    readonly property int row_count: rows ? rows.length : 0

    function start_search(text) {
        dialog.offset_changed(0)
        dialog.search(text)
    }

    color: "#cc000000"

    CardShadow {
        target: panel
        radius: 32
        blur: 30
    }
    Rectangle {
        id: panel
        // Screen readers announce a dialog and find its content inside it.
        Accessible.role: Accessible.Dialog
        Accessible.ignored: ModalCover.covers(panel)
        objectName: "panel"
        anchors.centerIn: parent
        width: dialog.root.dialog_width
        height: dialog.keyboard ? dialog.root.dialog_max_height
                                : Math.min(dialog.root.dialog_max_height, dialog.height_cap)
        radius: 32
        color: "#ffffff"
        border.width: 1
        border.color: "#e5e5e5"

        Column {
            id: top
            x: dialog.pad
            y: dialog.pad
            width: panel.width - 2 * dialog.pad
            spacing: dialog.low ? 10 : 14

            TextLabel {
                id: title_text
                objectName: "title_text"
                width: parent.width
                horizontalAlignment: dialog.fixed ? Text.AlignHCenter : Text.AlignLeft
                font.pixelSize: dialog.low ? 22 : (dialog.fixed ? 27 : 28)
                font.weight: dialog.fixed ? 750 : 700
                color: "#171717"
                text: dialog.title
            }
            TextLabel {
                id: note_text
                objectName: "note_text"
                width: parent.width
                horizontalAlignment: dialog.fixed ? Text.AlignHCenter : Text.AlignLeft
                font.pixelSize: dialog.fixed ? 14 : 15
                color: "#737373"
                text: dialog.note
            }
            Item {
                objectName: "search_row"
                width: parent.width
                height: dialog.row_height
                readonly property real spacing: 12
                TextField {
                    id: field
                    objectName: "search_field"
                    width: parent.width - keyboard_button.width - find.width - 2 * parent.spacing
                    height: parent.height
                    text: dialog.query
                    placeholder: dialog.root.product_picker_search_placeholder
                    onEdited: text => dialog.query_changed(text)
                    onTyped: text => dialog.start_search(text)
                    Keys.onReturnPressed: {
                        dialog.start_search(field.text)
                        dialog.root.picker_keyboard_visible = false
                    }
                }
                ActionButton {
                    id: keyboard_button
                    objectName: "keyboard_button"
                    x: field.width + parent.spacing
                    width: dialog.low ? 116 : 138
                    height: parent.height
                    style: dialog.keyboard ? "primary" : "plain"
                    caption: dialog.keyboard ? dialog.root.keyboard_hide_text
                                             : dialog.root.keyboard_show_text
                    onClicked: dialog.root.picker_keyboard_visible = !dialog.keyboard
                }
                IconButton {
                    id: find
                    objectName: "find_button"
                    x: parent.width - width
                    width: dialog.low ? 118 : 138
                    height: parent.height
                    icon: "search"
                    caption_name: "find_caption"
                    caption: dialog.find_caption
                    onClicked: {
                        dialog.start_search(dialog.query)
                        dialog.root.picker_keyboard_visible = false
                    }
                }
            }
            Loader {
                id: keyboard_loader
                active: dialog.keyboard
                visible: active
                width: parent.width
                height: item ? item.height : 0
                sourceComponent: SearchKeyboardHost {
                    objectName: dialog.fixed ? "FixedPickerKeyboardHost" : "ProductPickerKeyboardHost"
                    root: dialog.root
                    width: top.width
                    compact: dialog.low
                    query: dialog.query
                    onSearch: text => {
                        dialog.query_changed(text)
                        dialog.start_search(text)
                    }
                    onDone: {
                        dialog.start_search(dialog.query)
                        dialog.root.picker_keyboard_visible = false
                    }
                }
            }
        }
        Item {
            id: list_area
            objectName: "list_area"
            x: dialog.pad
            // Below the title, the note, the search row and the keyboard while it shows.
            y: top.y + title_text.height + note_text.height + dialog.row_height + 3 * top.spacing
               + (keyboard_loader.item ? keyboard_loader.item.height + top.spacing : 0)
            width: top.width
            height: close_button.y - y - top.spacing

            ListScroller {
                id: list
                objectName: "list_view"
                width: parent.width - (dialog.row_count > 3 ? 52 + 8 : 0)
                height: parent.height
                spacing: 8
                offset: dialog.offset
                onOffset_moved: offset => dialog.offset_changed(offset)

                TextLabel {
                    objectName: dialog.fixed ? "FixedPickerEmptyNote" : "ProductPickerEmptyNote"
                    visible: dialog.row_count === 0
                    width: list.width
                    height: visible ? (dialog.fixed ? 80 : 72) : 0
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: dialog.fixed ? 15 : 16
                    color: "#737373"
                    text: dialog.busy ? "…" : dialog.empty_text
                }
                Repeater {
                    model: dialog.rows
                    PickerRow {
                        width: list.width
                        fixed: dialog.fixed
                        chosen: modelData.product_id === dialog.chosen_id
                        busy: dialog.rows_busy
                        onPicked: index => dialog.picked(index)
                    }
                }
            }
            Loader {
                active: dialog.row_count > 3
                x: parent.width - 52
                height: parent.height
                sourceComponent: ScrollButtonColumn {
                    objectName: dialog.fixed ? "FixedPickerScrollButtons" : "ProductPickerScrollButtons"
                    height: list_area.height
                    offset: dialog.offset
                    lowest_offset: list.lowest_offset
                    step: dialog.scroll_step
                    onOffset_moved: offset => dialog.offset_changed(offset)
                }
            }
        }
        IconButton {
            id: close_button
            objectName: "close_button"
            x: dialog.pad
            y: panel.height - dialog.pad - height
            width: top.width
            height: 56
            radius: 16
            icon: "cross"
            caption_name: "close_caption"
            caption: dialog.root.dialog_close_caption
            onClicked: dialog.close()
        }
    }
}
