import QtQuick
import Morvenkast.Weighing

// The production-date calendar. It holds no calendar logic: the arrows ask the runtime for the
// next month, which replaces `calendar_title` and `calendar_days`; a picked day or "today"
// leaves only as the text of `marking_date`.
DialogCard {
    id: dialog
    required property RootState root
    readonly property bool compact: root.short_window
    readonly property real inset: compact ? 18 : 24
    readonly property real content_width: card_width - 2 * inset
    readonly property real grid_spacing: compact ? 4 : 6
    readonly property real header_height: compact ? 46 : 50
    readonly property real grid_height: compact ? 252 : 294

    card_width: root.small_dialog_width
    card_height: Math.min(root.dialog_max_height, compact ? 552 : 620)

    function pick(date) {
        root.marking_date = date
        root.date_picker_visible = false
    }

    BoxLayout {
        id: column
        size: dialog.card_height
        padding: dialog.inset
        spacing: dialog.compact ? 8 : 10
        minimums: [title.implicitHeight, subtitle.implicitHeight, dialog.header_height, 24,
            dialog.grid_height, 48]
        maximums: [dialog.card_height, dialog.card_height, dialog.header_height, 24,
            dialog.grid_height, 48]
    }
    TextLabel {
        id: title
        objectName: "DatePickerTitle"
        x: dialog.inset
        y: column.positions[0] ?? 0
        width: dialog.content_width
        text: dialog.root.date_picker_title_text
        color: "#171717"
        font.pixelSize: dialog.compact ? 23 : 27
        font.bold: true
    }
    TextLabel {
        id: subtitle
        objectName: "DatePickerHint"
        x: dialog.inset
        y: column.positions[1] ?? 0
        width: dialog.content_width
        text: dialog.root.date_picker_hint_text
        color: "#737373"
        font.pixelSize: dialog.compact ? 13 : 15
    }
    Item {
        objectName: "DatePickerMonthHeader"
        x: dialog.inset
        y: column.positions[2] ?? 0
        width: dialog.content_width
        height: dialog.header_height
        MonthArrowButton {
            objectName: "DatePickerPrevMonth"
            height: parent.height
            compact: dialog.compact
            text: "‹"
            onClicked: dialog.root.shift_calendar_month(-1)
        }
        TextLabel {
            objectName: "DatePickerMonthTitle"
            x: prev_width + 10
            width: parent.width - 2 * (prev_width + 10)
            height: parent.height
            readonly property real prev_width: dialog.compact ? 48 : 52
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: dialog.root.calendar_title
            color: "#171717"
            font.pixelSize: dialog.compact ? 17 : 19
            font.weight: 750
        }
        MonthArrowButton {
            objectName: "DatePickerNextMonth"
            x: parent.width - width
            height: parent.height
            compact: dialog.compact
            text: "›"
            onClicked: dialog.root.shift_calendar_month(1)
        }
    }
    Item {
        objectName: "DatePickerWeekdays"
        x: dialog.inset
        y: column.positions[3] ?? 0
        width: dialog.content_width
        height: 24
        BoxLayout {
            id: weekdays
            size: dialog.content_width
            spacing: dialog.grid_spacing
            cell_stretch: 1
            preferreds: text_widths(dialog.root.calendar_weekdays,
                                    Qt.font({ "pixelSize": dialog.compact ? 10 : 11, "weight": 750 }))
        }
        Repeater {
            model: dialog.root.calendar_weekdays
            DatePickerWeekdayLabel {
                required property int index
                required property string modelData
                x: weekdays.positions[index] ?? 0
                width: weekdays.sizes[index] ?? 0
                compact: dialog.compact
                text: modelData
            }
        }
    }
    Item {
        id: grid
        objectName: "DatePickerGrid"
        x: dialog.inset
        y: column.positions[4] ?? 0
        width: dialog.content_width
        height: dialog.grid_height
        // Day captions are narrower than the 44 px minimum, so the seven columns are equal.
        BoxLayout {
            id: columns
            size: dialog.content_width
            spacing: dialog.grid_spacing
            cell_minimum: 44
            cell_stretch: 1
            stretches: [1, 1, 1, 1, 1, 1, 1]
        }
        BoxLayout {
            id: rows
            size: dialog.grid_height
            spacing: dialog.grid_spacing
            cell_minimum: dialog.compact ? 40 : 44
            cell_stretch: 1
            stretches: [1, 1, 1, 1, 1, 1]
        }
        Repeater {
            model: 42
            DatePickerDayCell {
                required property int index
                readonly property int row: Math.floor(index / 7)
                readonly property int column: index % 7
                objectName: "DatePickerDay" + index
                x: columns.positions[column] ?? 0
                width: columns.sizes[column] ?? 0
                y: rows.positions[row] ?? 0
                height: rows.sizes[row] ?? 0
                compact: dialog.compact
                day: dialog.root.calendar_days[index] ?? ({})
                onClicked: dialog.pick(day.date ?? "")
            }
        }
    }
    Item {
        x: dialog.inset
        y: column.positions[5] ?? 0
        width: dialog.content_width
        height: 48
        BoxLayout {
            id: buttons
            size: dialog.content_width
            spacing: 10
            cell_minimum: 112
            cell_stretch: 1
            preferreds: [today.implicitWidth, close.implicitWidth]
        }
        ActionButton {
            id: today
            objectName: "DatePickerToday"
            x: buttons.positions[0] ?? 0
            width: buttons.sizes[0] ?? 0
            height: 48
            style: "primary"
            caption: dialog.root.date_picker_today_caption + " · " + dialog.root.today_date
            onClicked: dialog.pick(dialog.root.today_date)
        }
        ActionButton {
            id: close
            objectName: "DatePickerClose"
            x: buttons.positions[1] ?? 0
            width: buttons.sizes[1] ?? 0
            height: 48
            style: "plain"
            caption: dialog.root.dialog_close_caption
            onClicked: dialog.root.date_picker_visible = false
        }
    }
}
