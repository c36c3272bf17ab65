import QtQuick
import Morvenkast.Weighing

// The open task: its header card with the state, the scale, printer and automatic-printing
// chips, the plan, actual and weight figures, batch, marking date and mode, the package, box
// and pallet counters, the progress, and the print, complete and delete buttons. A card shorter
// than its rows at their least (the band of a warning that stands takes the foot of a 600 px
// window) scrolls them rather than drawing the buttons past its foot.
Flickable {
    id: detail
    required property RootState root

    contentHeight: Math.max(height, column.minimum_size)
    interactive: contentHeight > height + 0.5
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    readonly property bool short_: root.short_window
    readonly property real p: short_ ? 12 : 16
    readonly property real s: short_ ? 6 : 8
    readonly property real row_width: width - 2 * p
    readonly property real tile_width: (row_width - 2 * s) / 3
    readonly property string status: root.task_detail_status
    readonly property bool completed: status === "completed"
    readonly property bool in_progress: status === "in_progress"
    readonly property bool busy: root.print_tasks_busy
    readonly property bool has_task: root.task_detail_id > 0
    readonly property string mode_value: root.task_detail_unit === "kg" ? root.task_by_weight_text
                                                                        : root.task_by_quantity_text
    readonly property color weight_accent: root.task_weight_ok ? "#047857"
                                         : root.weight_stable ? "#b45309" : "#171717"

    BoxLayout {
        id: column
        size: detail.contentHeight
        padding: detail.p
        spacing: detail.s
        minimums: detail.short_ ? [70, 30, 92, 50, 48, 46, 0, 50, 44] : [84, 38, 108, 58, 58, 54, 0, 58, 48]
        maximums: detail.short_ ? [70, 30, 92, 50, 48, 46, detail.contentHeight, 50, 44]
                                : [84, 38, 108, 58, 58, 54, detail.contentHeight, 58, 48]
        stretches: [0, 0, 0, 0, 0, 0, 1, 0, 0]
    }

    Rectangle {
        objectName: "TaskDetailHeaderCard"
        x: detail.p
        y: column.positions[0] ?? 0
        width: detail.row_width
        height: column.sizes[0] ?? 0
        color: "#fafafa"
        radius: 16
        border.width: 1
        border.color: "#e5e5e5"
        Rectangle {
            x: 12
            width: detail.short_ ? 38 : 44
            height: width
            y: (parent.height - height) / 2
            radius: 12
            color: "#d1fae5"
            Icon {
                anchors.centerIn: parent
                width: 22
                height: 22
                name: "package"
                color: "#047857"
            }
        }
        Column {
            x: detail.short_ ? 60 : 66
            width: parent.width - (detail.short_ ? 164 : 184)
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            TextLabel {
                objectName: "TaskDetailTitle"
                width: parent.width
                height: detail.short_ ? 32 : 42
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                text: detail.root.task_detail_title
                color: "#171717"
                font.pixelSize: detail.short_ ? 14 : 16
                font.weight: 800
            }
            TextLabel {
                objectName: "TaskDetailSubtitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: detail.root.task_detail_article !== ""
                      ? detail.root.task_article_text + " " + detail.root.task_detail_article
                      : detail.root.task_selected_text + " #" + detail.root.task_detail_id
                color: "#737373"
                font.pixelSize: detail.short_ ? 9 : 10
            }
        }
        Rectangle {
            objectName: "TaskDetailStatusPill"
            width: detail.short_ ? 82 : 96
            height: 30
            x: parent.width - 12 - width
            y: (parent.height - height) / 2
            radius: 15
            color: detail.completed ? "#d1fae5" : detail.in_progress ? "#fffbeb" : "#e5e5e5"
            TextLabel {
                objectName: "TaskDetailStatusText"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 6)
                text: detail.completed ? detail.root.task_state_completed_text
                    : detail.in_progress ? detail.root.task_state_in_progress_text
                                         : detail.root.task_state_waiting_text
                color: detail.completed ? "#047857" : detail.in_progress ? "#b45309" : "#525252"
                font.pixelSize: detail.short_ ? 8 : 9
                font.weight: 750
            }
        }
    }

    Row {
        x: detail.p
        y: column.positions[1] ?? 0
        spacing: detail.s
        StatusIndicator {
            objectName: "TaskScaleChip"
            width: detail.tile_width
            height: column.sizes[1] ?? 0
            show_icon: true
            icon: "scales"
            compact: detail.root.narrow_window
            ok: detail.root.scale_connected
            text: detail.root.scale_connected ? detail.root.scale_connected_text
                  : !detail.root.scale_configured ? detail.root.scale_chip_unconfigured_text
                                                  : detail.root.scale_offline_text
        }
        StatusIndicator {
            objectName: "TaskPrinterChip"
            width: detail.tile_width
            height: column.sizes[1] ?? 0
            show_icon: true
            icon: "printer"
            compact: detail.root.narrow_window
            ok: detail.root.printer_ready
            tone: detail.root.printer_chip_tone(detail.root.printer_status_text)
            text: detail.root.printer_status_text
        }
        StatusIndicator {
            objectName: "TaskAutoPrintChip"
            width: detail.tile_width
            height: column.sizes[1] ?? 0
            show_icon: true
            icon: "repeat"
            compact: detail.root.narrow_window
            // A task's items are recorded by a press only: "on" would promise a print that
            // never comes by itself here.
            ok: false
            neutral: true
            text: detail.root.auto_print_task_press_text
        }
    }

    Row {
        x: detail.p
        y: column.positions[2] ?? 0
        spacing: detail.s
        TaskFigureTile {
            objectName: "TaskPlanTile"
            width: detail.tile_width
            height: column.sizes[2] ?? 0
            compact: detail.short_
            title: detail.root.task_plan_text
            value: detail.root.task_detail_planned
            // The plan is counted in the task's mode: the caption says which.
            note: detail.root.task_mode_text + " " + detail.mode_value
        }
        TaskFigureTile {
            objectName: "TaskActualTile"
            width: detail.tile_width
            height: column.sizes[2] ?? 0
            compact: detail.short_
            accent: "#b45309"
            title: detail.root.task_actual_text
            value: detail.root.task_detail_done
            note: detail.root.remaining_text + " " + detail.root.task_detail_remaining
        }
        TaskFigureTile {
            objectName: "TaskWeightTile"
            width: detail.tile_width
            height: column.sizes[2] ?? 0
            compact: detail.short_
            accent: detail.weight_accent
            title: detail.root.task_current_weight_text
            value: detail.root.quantity_kg_text.arg(detail.root.weight_text)
            note: detail.completed ? detail.root.task_state_completed_text
                : !detail.root.printer_ready ? detail.root.printer_status_text
                : detail.root.task_weight_ok ? detail.root.ready_to_print_text
                : detail.root.weight_stable ? detail.root.task_check_weight_text
                                            : detail.root.wait_stability_text
        }
    }

    Row {
        x: detail.p
        y: column.positions[3] ?? 0
        spacing: detail.s
        TaskInfoTile {
            objectName: "TaskBatchTile"
            width: detail.tile_width
            height: column.sizes[3] ?? 0
            compact: detail.short_
            title: detail.root.task_batch_text
            value: detail.root.task_detail_batch === "" ? "—" : detail.root.task_detail_batch
        }
        TaskInfoTile {
            objectName: "TaskMarkingDateTile"
            width: detail.tile_width
            height: column.sizes[3] ?? 0
            compact: detail.short_
            title: detail.root.task_marking_date_text
            value: detail.root.task_detail_marking_date
            // A task without a date of its own is labelled with the station's: the picker sets it.
            pressable: detail.root.task_detail_station_date
            onClicked: {
                detail.root.prepare_date_picker()
                detail.root.date_picker_visible = true
            }
        }
        TaskInfoTile {
            objectName: "TaskModeTile"
            width: detail.tile_width
            height: column.sizes[3] ?? 0
            compact: detail.short_
            accent: "#047857"
            title: detail.root.task_mode_text
            value: detail.mode_value
        }
    }

    Row {
        x: detail.p
        y: column.positions[4] ?? 0
        spacing: detail.s
        TaskUnitTile {
            objectName: "TaskPackageTile"
            width: detail.tile_width
            height: column.sizes[4] ?? 0
            compact: detail.short_
            icon: "package"
            title: detail.root.task_package_text + " №"
            value: detail.root.package_number
            note: detail.root.task_session_text + " " + detail.root.session_package_count
        }
        TaskUnitTile {
            objectName: "TaskBoxTile"
            width: detail.tile_width
            height: column.sizes[4] ?? 0
            compact: detail.short_
            icon: "box"
            title: detail.root.task_box_text + " №"
            value: detail.root.box_number
            // Against the box's capacity, so the operator sees how far the box has filled;
            // a dash stands for a product without a per-box count. The noun agrees with the
            // capacity it follows.
            note: detail.root.box_package_count + " / "
                  + (detail.root.box_capacity > 0 ? detail.root.box_capacity : "—") + " "
                  + detail.root.noun_for(detail.root.box_capacity,
                                         detail.root.packages_counted_forms)
        }
        TaskUnitTile {
            objectName: "TaskPalletTile"
            width: detail.tile_width
            height: column.sizes[4] ?? 0
            compact: detail.short_
            icon: "layers"
            title: detail.root.task_pallet_text
            value: detail.root.count_with_noun(detail.root.boxes_on_pallet,
                                              detail.root.boxes_counted_forms)
            note: ""
        }
    }

    Rectangle {
        objectName: "TaskProgressCard"
        x: detail.p
        y: column.positions[5] ?? 0
        width: detail.row_width
        height: column.sizes[5] ?? 0
        radius: 14
        color: "#fafafa"
        TextLabel {
            objectName: "TaskProgressCaption"
            x: 8
            y: 8
            width: parent.width - 16
            horizontalAlignment: Text.AlignHCenter
            text: detail.root.task_done_text + " " + detail.root.task_detail_done + " "
                  + detail.root.task_of_text + " " + detail.root.task_detail_planned
            color: "#525252"
            font.pixelSize: detail.short_ ? 10 : 11
            font.weight: 650
        }
        Rectangle {
            x: 8
            y: parent.height - 8 - height
            width: parent.width - 16
            height: 10
            radius: 5
            color: "#e5e5e5"
            clip: true
            Rectangle {
                objectName: "TaskProgressFill"
                width: parent.width * Math.max(0, Math.min(1, detail.root.task_detail_progress))
                height: parent.height
                radius: 5
                color: detail.completed ? "#10b981" : "#f59e0b"
            }
        }
    }

    BoxLayout {
        id: printRow
        size: detail.row_width
        spacing: 8
        stretches: [2, 1, 1]
    }
    Item {
        x: detail.p
        y: column.positions[7] ?? 0
        width: detail.row_width
        height: column.sizes[7] ?? 0
        LargePrintButton {
            objectName: "TaskPrintPackageButton"
            x: printRow.positions[0] ?? 0
            width: printRow.sizes[0] ?? 0
            height: parent.height
            icon: "printer"
            caption: detail.busy ? detail.root.printing_text : detail.root.task_print_package_text
            enabled_flag: !detail.busy && detail.has_task && !detail.completed
                          && detail.root.weight_stable && detail.root.task_weight_ok
                          && detail.root.printer_ready
            onClicked: detail.root.print_by_job()
        }
        LargePrintButton {
            objectName: "TaskBoxLabelButton"
            x: printRow.positions[1] ?? 0
            width: printRow.sizes[1] ?? 0
            height: parent.height
            icon: "box"
            font_size: detail.short_ ? 12 : 14
            caption: detail.root.task_box_label_text
            enabled_flag: !detail.busy && detail.has_task && detail.root.box_package_count > 0
            onClicked: detail.root.close_box()
        }
        LargePrintButton {
            objectName: "TaskPalletSheetButton"
            x: printRow.positions[2] ?? 0
            width: printRow.sizes[2] ?? 0
            height: parent.height
            icon: "layers"
            font_size: detail.short_ ? 12 : 14
            caption: detail.root.task_pallet_sheet_text
            enabled_flag: !detail.busy && detail.has_task && detail.root.boxes_on_pallet > 0
                          && detail.root.printer_ready
            onClicked: detail.root.pallet_sheet()
        }
    }

    Row {
        x: detail.p
        y: column.positions[8] ?? 0
        spacing: 8
        ActionButton {
            objectName: "TaskCompleteButton"
            width: (detail.row_width - 8) / 2
            height: column.sizes[8] ?? 0
            style: "plain"
            caption: detail.root.task_complete_text
            enabled_flag: !detail.busy && detail.has_task && !detail.completed
            onClicked: {
                if (detail.root.box_package_count < 1) {
                    detail.root.complete_job()
                    return
                }
                detail.root.alert_text = detail.root.task_close_box_first_text + "\n"
                        + detail.root.task_box_text + " " + detail.root.box_number + " · "
                        + detail.root.count_with_noun(detail.root.box_package_count,
                                                       detail.root.packages_in_box_counted_forms)
                detail.root.alert_visible = true
            }
        }
        ActionButton {
            objectName: "TaskDeleteButton"
            width: (detail.row_width - 8) / 2
            height: column.sizes[8] ?? 0
            style: "plain"
            danger: true
            caption: detail.root.task_delete_text
            enabled_flag: !detail.busy && detail.has_task
            // Deleting cannot be undone, so the operator confirms it first.
            onClicked: detail.root.task_delete_confirm_visible = true
        }
    }
}
