import QtQuick
import Morvenkast.Weighing

// The header of the task list: the title with the loaded count (or the updating word), the
// two tabs and the refresh button; in one row, or `stacked` in two rows on narrow windows.
// Every button scrolls the list back to its top and reloads the tasks.
Item {
    id: header
    required property RootState root
    property bool stacked: false

    readonly property real button_width: stacked ? (width - 20) / 3 : 170

    function reload(show_completed) {
        root.tasks_show_completed = show_completed
        root.task_list_scroll = 0
        root.read_server_jobs()
    }

    Column {
        x: 0
        width: header.stacked ? header.width : header.width - 3 * header.button_width - 30
        height: header.stacked ? 48 : header.height
        spacing: 2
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
    Row {
        x: header.stacked ? 0 : header.width - width
        y: header.stacked ? 58 : (header.height - 48) / 2
        spacing: 10
        LargeActionButton {
            objectName: "active_tab_button"
            width: header.button_width
            height: 48
            text: header.root.tasks_active_tab_text
            selected: !header.root.tasks_show_completed
            enabled_flag: !header.root.print_tasks_busy
            onClicked: header.reload(false)
        }
        LargeActionButton {
            objectName: "completed_tab_button"
            width: header.button_width
            height: 48
            text: header.root.tasks_completed_tab_text
            selected: header.root.tasks_show_completed
            enabled_flag: !header.root.print_tasks_busy
            onClicked: header.reload(true)
        }
        ActionButton {
            objectName: "tasks_refresh_button"
            width: header.button_width
            height: 48
            style: "plain"
            caption: header.root.tasks_refresh_text
            enabled_flag: !header.root.print_tasks_busy
            onClicked: header.reload(header.root.tasks_show_completed)
        }
    }
}
