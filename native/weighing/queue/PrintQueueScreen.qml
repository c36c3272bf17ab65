import QtQuick
import QtQuick.Controls
import Morvenkast.Weighing

// The print queue page: the settings tabs, the title with the runtime's status line and the
// refresh button, the four group buttons and the list of the chosen group's jobs. Everything it
// shows lives in the root, so the group, counts and status survive leaving the page.
Rectangle {
    id: screen
    required property RootState root
    readonly property real pad: root.narrow_window ? 16 : 22
    readonly property real inner_width: width - 2 * pad
    readonly property real group_width: (inner_width - 36) / 4
    readonly property real header_y: pad + 52 + 10
    readonly property real header_height: Math.max(titleColumn.height, 44)
    readonly property real groups_y: header_y + header_height + 10
    readonly property real list_y: groups_y + 44 + 10

    color: "#fafafa"

    // The page takes the input of the area it covers, so the weighing screen below is inert.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }

    SettingsTabBar {
        objectName: "PrintQueueTabs"
        x: screen.pad
        y: screen.pad
        width: screen.inner_width
        active_page: screen.root.current_page
        printers_text: screen.root.settings_tab_printers
        scales_text: screen.root.settings_tab_scales
        queue_text: screen.root.settings_tab_queue
        diagnostics_text: screen.root.settings_tab_diagnostics
        onPrinters_clicked: screen.root.open_settings_tab(3)
        onScales_clicked: screen.root.open_settings_tab(4)
        onQueue_clicked: screen.root.open_settings_tab(1)
        onDiagnostics_clicked: screen.root.open_settings_tab(2)
    }

    // Title and status are centred together in the header row's height.
    Column {
        id: titleColumn
        x: screen.pad
        y: screen.header_y + (screen.header_height - height) / 2
        width: screen.inner_width - 164 - 12
        spacing: 3
        TextLabel {
            objectName: "PrintQueueTitle"
            width: parent.width
            wrapMode: Text.WordWrap
            elide: Text.ElideNone
            text: screen.root.queue_title_text
            color: "#171717"
            font.pixelSize: 24
            font.weight: 750
        }
        TextLabel {
            objectName: "PrintQueueStatus"
            width: parent.width
            wrapMode: Text.WordWrap
            elide: Text.ElideNone
            text: screen.root.queue_status
            color: "#737373"
            font.pixelSize: 12
        }
    }
    PillButton {
        objectName: "PrintQueueRefresh"
        x: screen.pad + screen.inner_width - 164
        y: screen.header_y
        width: 164
        caption: screen.root.queue_busy ? screen.root.working_text
                                        : screen.root.settings_refresh_caption
        enabled_flag: !screen.root.queue_busy
        onClicked: screen.root.read_local_queue()
    }

    Repeater {
        model: [
            { group: "all", name: "PrintQueueGroupAll" },
            { group: "problems", name: "PrintQueueGroupProblems" },
            { group: "active", name: "PrintQueueGroupActive" },
            { group: "accepted", name: "PrintQueueGroupAccepted" }
        ]
        SegmentButton {
            required property var modelData
            required property int index
            objectName: modelData.name
            x: screen.pad + index * (screen.group_width + 12)
            y: screen.groups_y
            width: screen.group_width
            enabled: !screen.root.queue_busy
            selected: screen.root.queue_group === modelData.group
            text: [screen.root.queue_all_text, screen.root.queue_attention_text,
                   screen.root.queue_in_progress_text, screen.root.queue_accepted_text][index]
                  + " · " + [screen.root.queue_total_count, screen.root.queue_attention_count,
                             screen.root.queue_active_count, screen.root.queue_accepted_count][index]
            onClicked: {
                if (!enabled) return
                screen.root.queue_group = modelData.group
                screen.root.queue_scroll = 0
            }
        }
    }

    // The list: the chosen group's rows, or the empty-group note. Its offset is the root's
    // queue_scroll (0 at the top, negative further down), linked both ways.
    Flickable {
        id: list
        objectName: "PrintQueueList"
        x: screen.pad
        y: screen.list_y
        width: screen.inner_width
        height: Math.max(screen.height - screen.list_y - screen.pad, 0)
        clip: true
        contentWidth: width
        contentHeight: Math.max(height, content.height + 4)
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ListScrollBar {}

        Component.onCompleted: contentY = -screen.root.queue_scroll
        onContentYChanged: if (screen.root.queue_scroll !== -contentY) screen.root.queue_scroll = -contentY
        Connections {
            target: screen.root
            function onQueue_scrollChanged() {
                if (list.contentY !== -screen.root.queue_scroll) list.contentY = -screen.root.queue_scroll
            }
        }

        Column {
            id: content
            width: list.width - 8
            spacing: 12
            Loader {
                width: content.width
                active: screen.root.queue_rows_filtered.length === 0
                visible: active
                sourceComponent: PrintQueueEmptyNote { root: screen.root }
            }
            Repeater {
                model: screen.root.queue_rows_filtered
                PrintJobRow {
                    required property var modelData
                    width: content.width
                    root: screen.root
                    job: modelData
                    in_view: y + height > list.contentY && y < list.contentY + list.height
                }
            }
        }
    }
}
