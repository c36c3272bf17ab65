import QtQuick
import Morvenkast.Weighing

// The header of the task list: the title with the loaded count (or the updating word), the
// two tabs and the refresh button; in one row, or `stacked` in two rows on narrow windows.
// Every button scrolls the list back to its top and reloads the tasks.
Item {
    id: header
    required property RootState root
    property bool stacked: false

    // One row: the buttons keep their widths on the header's top edge and the title gives way.
    readonly property list<real> row_widths: [122, 148, 134]
    readonly property real row_spacing: 10
    readonly property real buttons_width: row_widths[0] + row_widths[1] + row_widths[2]
                                          + 3 * row_spacing
    // Two rows: the buttons start at their captions and share what is left of the row, and
    // refresh never drops below a comfortable touch width.
    readonly property real stack_row_y: 54
    readonly property real stack_spacing: 7

    function reload(show_completed) {
        root.tasks_show_completed = show_completed
        root.task_list_scroll = 0
        root.read_server_jobs()
    }

    BoxLayout {
        id: stacked_row
        size: header.width
        spacing: header.stack_spacing
        cell_stretch: 1
        preferreds: {
            const w = text_widths([header.root.tasks_active_tab_text,
                                   header.root.tasks_completed_tab_text,
                                   header.root.tasks_refresh_text],
                                  Qt.font({ "bold": true, "pixelSize": 13 }))
            return [w[0], w[1], Math.max(w[2], 112)]
        }
        minimums: [0, 0, 112]
    }

    function button_x(index) {
        if (stacked) return stacked_row.positions[index] ?? 0
        let x = width - buttons_width + row_spacing
        for (let i = 0; i < index; ++i) x += row_widths[i] + row_spacing
        return x
    }
    function button_width(index) {
        return stacked ? stacked_row.sizes[index] ?? 0 : row_widths[index]
    }

    Item {
        objectName: "tasks_title_column"
        x: 0
        width: header.stacked ? header.width : Math.max(header.width - header.buttons_width, 0)
        height: header.stacked ? 48 : header.height
        Column {
            width: parent.width
            anchors.verticalCenter: parent.verticalCenter
            spacing: header.stacked ? 1 : 2
            TextLabel {
                objectName: "tasks_title_text"
                width: parent.width
                text: header.root.tasks_title_text
                color: "#171717"
                font.pixelSize: header.stacked ? 22 : 26
                font.weight: 750
            }
            TextLabel {
                objectName: "tasks_status_text"
                width: parent.width
                text: header.root.print_tasks_busy
                      ? header.root.tasks_updating_text
                      : header.root.tasks_loaded_text + ": " + header.root.print_task_rows.length
                color: header.root.print_tasks_busy ? "#047857" : "#737373"
                font.pixelSize: header.stacked ? 11 : 12
                font.weight: !header.stacked && header.root.print_tasks_busy ? 700 : 500
            }
        }
    }
    Item {
        objectName: "tasks_button_row"
        y: header.stacked ? header.stack_row_y : 0
        width: header.width
        height: 48
        LargeActionButton {
            objectName: "active_tab_button"
            x: header.button_x(0)
            width: header.button_width(0)
            height: 48
            text: header.root.tasks_active_tab_text
            selected: !header.root.tasks_show_completed
            enabled_flag: !header.root.print_tasks_busy
            onClicked: header.reload(false)
        }
        LargeActionButton {
            objectName: "completed_tab_button"
            x: header.button_x(1)
            width: header.button_width(1)
            height: 48
            text: header.root.tasks_completed_tab_text
            selected: header.root.tasks_show_completed
            enabled_flag: !header.root.print_tasks_busy
            onClicked: header.reload(true)
        }
        ActionButton {
            objectName: "tasks_refresh_button"
            x: header.button_x(2)
            width: header.button_width(2)
            height: 48
            style: "plain"
            caption: header.root.tasks_refresh_text
            enabled_flag: !header.root.print_tasks_busy
            onClicked: header.reload(header.root.tasks_show_completed)
        }
    }
}
