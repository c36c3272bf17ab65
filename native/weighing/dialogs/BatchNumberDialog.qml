import QtQuick
import Morvenkast.Weighing

// The keypad for the batch number. It edits the root's `batch_number` in place: every key is
// at once the batch the next label carries, and "ГОТОВО" only closes the dialog; "ОТМЕНА" beside
// the title closes it with the batch it opened with.
DialogCard {
    id: dialog
    required property RootState root
    readonly property real inner_width: card_width - 48
    property string opened_with: ""
    Component.onCompleted: opened_with = root.batch_number

    card_width: root.compact_dialog_width
    card_height: Math.min(root.dialog_max_height, root.tall_window ? 660 : 590)

    // The title is the one row that grows; the others keep their fixed height.
    BoxLayout {
        id: column
        size: dialog.card_height
        padding: 24
        spacing: 11
        minimums: [Math.max(title.implicitHeight, 52), 58, 56, 56, 56, 56, 56]
        maximums: [dialog.card_height, 58, 56, 56, 56, 56, 56]
    }
    TextLabel {
        id: title
        objectName: "BatchNumberTitle"
        x: 24
        y: column.positions[0] ?? 0
        width: dialog.inner_width - cancel.width - 12
        wrapMode: Text.WordWrap
        elide: Text.ElideNone
        text: dialog.root.batch_dialog_title_text
        color: "#171717"
        font.pixelSize: 25
        font.bold: true
    }
    // The way out beside the title: the dialog closes on the batch it opened with.
    DialogButton {
        id: cancel
        objectName: "BatchNumberCancel"
        x: 24 + dialog.inner_width - width
        y: column.positions[0] ?? 0
        width: implicitWidth + 24
        height: 52
        text: dialog.root.batch_dialog_cancel_caption
        icon: "cross"
        normal_color: "#525252"
        hover_color: "#737373"
        pressed_color: "#404040"
        onClicked: {
            dialog.root.batch_number = dialog.opened_with
            dialog.root.batch_number_dialog_visible = false
        }
    }
    Rectangle {
        objectName: "BatchNumberValueBox"
        x: 24
        y: column.positions[1] ?? 0
        width: dialog.inner_width
        height: 58
        color: "#ecfdf5"
        border.width: 1
        border.color: "#6ee7b7"
        radius: 14
        TextLabel {
            objectName: "BatchNumberValue"
            anchors.centerIn: parent
            text: dialog.root.batch_number
            elide: Text.ElideNone
            color: "#047857"
            font.family: "Consolas"
            font.pixelSize: 24
            font.bold: true
        }
    }
    Repeater {
        model: 4
        KeypadRow {
            required property int index
            objectName: "BatchNumberKeys" + (index + 1)
            x: 24
            y: column.positions[2 + index] ?? 0
            width: dialog.inner_width
            captions: [["1", "2", "3"], ["4", "5", "6"], ["7", "8", "9"], ["-", "0", "⌫"]][index]
            onKey_clicked: token => {
                if (token === "⌫")
                    dialog.root.batch_number = ""
                else
                    dialog.root.batch_number = dialog.root.batch_number + token
            }
        }
    }
    Item {
        x: 24
        y: column.positions[6] ?? 0
        width: dialog.inner_width
        height: 56
        BoxLayout {
            id: buttons
            size: dialog.inner_width
            spacing: 10
            cell_stretch: 1
            preferreds: [clear.implicitWidth, done.implicitWidth]
        }
        DialogButton {
            id: clear
            objectName: "BatchNumberClear"
            x: buttons.positions[0] ?? 0
            width: buttons.sizes[0] ?? 0
            height: 56
            text: dialog.root.batch_dialog_clear_caption
            icon: "cross"
            normal_color: "#525252"
            hover_color: "#737373"
            pressed_color: "#404040"
            onClicked: dialog.root.batch_number = ""
        }
        DialogButton {
            id: done
            objectName: "BatchNumberDone"
            x: buttons.positions[1] ?? 0
            width: buttons.sizes[1] ?? 0
            height: 56
            text: dialog.root.batch_dialog_done_caption
            icon: "check_circle"
            onClicked: dialog.root.batch_number_dialog_visible = false
        }
    }
}
