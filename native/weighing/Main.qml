import QtQuick
import QtQuick.Window
import Morvenkast.Weighing

// The station window: the rail and the content band, the weighing screen beneath, then the
// pages and dialogs that exist only while their condition holds. Layers, bottom to top:
// working screens, the print-job confirmation, pickers and input dialogs, the operator login,
// the PIN dialog, the attention dialog; the toast floats above, taking no input. A warning that
// stands has a band of its own along the foot of the content band, which the screens above it
// leave room for.
Window {
    id: window
    objectName: "StationWindowRoot"
    required property RootState root

    title: "Morvenkast"
    color: "#fafafa"
    minimumWidth: 1024
    minimumHeight: 600
    flags: root.window_frameless ? (Qt.Window | Qt.FramelessWindowHint) : Qt.Window

    readonly property int layer_pages: 1
    readonly property int layer_job_confirm: 2
    readonly property int layer_dialogs: 3
    readonly property int layer_login: 4
    readonly property int layer_pin: 5
    readonly property int layer_alert: 6
    readonly property int layer_toast: 7

    component PageSite: Loader {
        required property int page
        required property string name
        required property string title
        x: window.root.nav_rail_width + window.root.content_offset_x
        width: window.root.content_width
        height: window.height - notice_band.height - owed_band.height
        z: window.layer_pages
        active: window.root.current_page === page
        sourceComponent: Component {
            PageFrame {
                objectName: name
                root: window.root
                title: parent ? parent.title : ""
            }
        }
    }

    // A working screen in the content band, created while its page is shown.
    component ScreenSite: Loader {
        id: screen_site
        required property int page
        x: window.root.nav_rail_width + window.root.content_offset_x
        width: window.root.content_width
        height: window.height - notice_band.height - owed_band.height
        z: window.layer_pages
        active: window.root.current_page === page
        enabled: !window.beneath_modal(screen_site)
    }

    component DialogSite: Loader {
        id: dialog_site
        required property string name
        readonly property bool modal: true
        enabled: !window.beneath_modal(dialog_site)
        property real panel_width: window.root.dialog_width
        anchors.fill: parent
        z: window.layer_dialogs
        sourceComponent: Component {
            DialogFrame {
                objectName: name
                root: window.root
                panel_width: parent ? parent.panel_width : 0
            }
        }
    }

    // A dialog that is a component of its own, created while its condition holds.
    component WidgetDialogSite: Loader {
        id: widget_site
        readonly property bool modal: true
        anchors.fill: parent
        z: window.layer_dialogs
        enabled: !window.beneath_modal(widget_site)
        // The keyboard goes with the dialog: whatever held it beneath is disabled now.
        onLoaded: if (enabled) item.forceActiveFocus()
        onEnabledChanged: if (enabled && item) item.forceActiveFocus()
    }

    // Whether an open modal dialog (the login and the PIN dialog among them) lies above `site`,
    // one of the window's layers: a higher layer, or the same layer declared later. What a
    // dialog covers is disabled, so neither a press, a touch, the keyboard nor a screen reader's
    // action reaches it, and the shared widgets leave the accessible tree while covered.
    function beneath_modal(site) {
        const sites = window.contentItem.children
        let own = -1
        for (let i = 0; i < sites.length; ++i) {
            const other = sites[i]
            if (other === site) {
                own = i
                continue
            }
            if (other.modal !== true || !other.active) continue
            if (other.z > site.z || (other.z === site.z && own >= 0)) return true
        }
        return false
    }

    Row {
        id: main_row
        objectName: "MainRow"
        anchors.fill: parent
        enabled: !window.beneath_modal(main_row)

        NavigationRail {
            objectName: "NavigationRail"
            root: window.root
            width: window.root.nav_rail_width
            height: parent.height
        }
        Rectangle {
            objectName: "ContentArea"
            width: window.root.rail_content_width
            height: parent.height - notice_band.height - owed_band.height
            color: "#fafafa"

            WeighingScreen {
                objectName: "WeighingScreen"
                root: window.root
                // Shown unless another page is; hidden beneath them, so a screen reader meets one screen.
                visible: window.root.current_page < 1 || window.root.current_page > 9
                x: window.root.content_offset_x
                width: window.root.content_width
                height: parent.height
            }
        }
    }

    ScreenSite {
        page: 1
        sourceComponent: PrintQueueScreen { objectName: "PrintQueueScreen"; root: window.root }
    }
    ScreenSite {
        page: 2
        sourceComponent: DiagnosticsScreen { objectName: "DiagnosticsScreen"; root: window.root }
    }
    ScreenSite {
        page: 3
        sourceComponent: PrinterSettingsScreen { objectName: "PrinterSettingsScreen"; root: window.root }
    }
    ScreenSite {
        page: 4
        sourceComponent: ScaleSettingsScreen { objectName: "ScaleSettingsScreen"; root: window.root }
    }
    ScreenSite {
        page: 5
        sourceComponent: FixedWeightScreen { objectName: "FixedWeightScreen"; root: window.root }
    }
    ScreenSite {
        page: 6
        sourceComponent: PrintTasksScreen { objectName: "PrintTasksScreen"; root: window.root }
    }
    ScreenSite {
        page: 7
        sourceComponent: ProductCatalogScreen { objectName: "ProductCatalogScreen"; root: window.root }
    }
    ScreenSite {
        page: 8
        sourceComponent: StationSettingsScreen { objectName: "StationSettingsScreen"; root: window.root }
    }
    ScreenSite {
        page: 9
        sourceComponent: UpdateScreen { objectName: "UpdateScreen"; root: window.root }
    }

    // The labels owed, named on the working screens above the warning's band: the screens end
    // where it begins.
    OwedLabelsBand {
        id: owed_band
        objectName: "OwedLabelsBand"
        root: window.root
        x: window.root.nav_rail_width
        y: window.height - notice_band.height - height
        width: window.root.rail_content_width
        z: window.layer_pages
        enabled: !window.beneath_modal(owed_band)
    }

    // The warning that stands, on the pages' layer beneath every dialog: the weighing screen and
    // the pages end where it begins.
    NoticeBand {
        id: notice_band
        objectName: "NoticeBand"
        root: window.root
        x: window.root.nav_rail_width
        y: window.height - height
        width: window.root.rail_content_width
        z: window.layer_pages
        enabled: !window.beneath_modal(notice_band)
    }

    WidgetDialogSite {
        z: window.layer_job_confirm
        active: window.root.queue_confirm_visible
        sourceComponent: PrintJobConfirmDialog { root: window.root }
    }
    WidgetDialogSite {
        z: window.layer_job_confirm
        active: window.root.task_delete_confirm_visible
        sourceComponent: TaskDeleteDialog { objectName: "TaskDeleteDialog"; root: window.root }
    }
    WidgetDialogSite {
        active: window.root.restore_dialog_visible
        sourceComponent: RestoreConfirmDialog { objectName: "RestoreConfirmDialog"; root: window.root }
    }
    WidgetDialogSite {
        active: window.root.fixed_picker_visible
        sourceComponent: PickerDialog {
            objectName: "FixedWeightProductPicker"
            root: window.root
            fixed: true
            title: window.root.fixed_picker_title_text
            note: window.root.fixed_picker_hint_text
            query: window.root.fixed_picker_query
            offset: window.root.fixed_picker_scroll
            rows: window.root.fixed_product_rows
            empty_text: window.root.fixed_picker_empty_text
            find_caption: window.root.product_picker_search_caption
            busy: window.root.fixed_busy
            rows_busy: window.root.fixed_busy
            chosen_id: window.root.fixed_product_id
            height_cap: window.root.tall_window ? 680 : 560
            scroll_step: 156
            onQuery_changed: text => window.root.fixed_picker_query = text
            onOffset_changed: offset => window.root.fixed_picker_scroll = offset
            onSearch: text => window.root.refresh_fixed_weight(text)
            onPicked: index => window.root.fixed_weight_reload(index)
            onClose: {
                window.root.fixed_picker_visible = false
                window.root.picker_keyboard_visible = false
            }
        }
    }
    WidgetDialogSite {
        active: window.root.quantity_dialog_visible
        sourceComponent: LabelQuantityDialog { objectName: "LabelQuantityDialog"; root: window.root }
    }
    WidgetDialogSite {
        active: window.root.product_picker_visible
        sourceComponent: PickerDialog {
            objectName: "ProductPicker"
            root: window.root
            title: window.root.picker_title_text
            note: window.root.picker_tap_row_text
            query: window.root.product_picker_query
            offset: window.root.product_picker_scroll
            rows: window.root.product_picker_rows
            empty_text: window.root.picker_empty_text
            find_caption: window.root.product_picker_busy ? "…" : window.root.product_picker_search_caption
            busy: window.root.product_picker_busy
            rows_busy: window.root.product_switching
            chosen_id: window.root.product_id
            height_cap: window.root.tall_window ? 640 : 520
            scroll_step: 144
            onQuery_changed: text => window.root.product_picker_query = text
            onOffset_changed: offset => window.root.product_picker_scroll = offset
            onSearch: text => window.root.catalog_page(text)
            onPicked: index => window.root.select_product(index)
            onClose: {
                window.root.product_picker_visible = false
                window.root.picker_keyboard_visible = false
            }
        }
    }
    WidgetDialogSite {
        active: window.root.batch_number_dialog_visible
        sourceComponent: BatchNumberDialog { objectName: "BatchNumberDialog"; root: window.root }
    }
    WidgetDialogSite {
        active: window.root.date_picker_visible
        sourceComponent: DatePickerDialog { objectName: "DatePickerDialog"; root: window.root }
    }
    WidgetDialogSite {
        active: window.root.delete_pack_dialog_visible
        sourceComponent: DeleteLastPackageDialog { objectName: "DeleteLastPackageDialog"; root: window.root }
    }
    WidgetDialogSite {
        active: window.root.pallet_close_offer !== ""
        sourceComponent: ChoiceDialog {
            objectName: "PalletCloseOffer"
            root: window.root
            icon: "layers"
            title_text: window.root.pallet_close_title_text
            message_text: window.root.pallet_close_offer + "\n\n" + window.root.pallet_close_offer_text
            cancel_text: window.root.pallet_close_cancel_caption
            confirm_text: window.root.pallet_close_caption
            onCancelled: window.root.pallet_close_offer = ""
            // The close takes the offer away itself: refused while a print runs, it stays.
            onConfirmed: window.root.close_pallet_without_sheet()
        }
    }
    WidgetDialogSite {
        active: window.root.pan_ask_text !== ""
        sourceComponent: ChoiceDialog {
            objectName: "PanPackQuestion"
            root: window.root
            icon: "printer"
            title_text: window.root.pan_ask_title_text
            message_text: window.root.pan_ask_text
            cancel_text: window.root.pan_ask_cancel_caption
            confirm_text: window.root.pan_ask_record_caption
            onCancelled: window.root.pan_ask_cancel()
            onConfirmed: window.root.pan_ask_record()
        }
    }
    WidgetDialogSite {
        active: window.root.reprint_ask_text !== ""
        sourceComponent: ChoiceDialog {
            objectName: "ReprintQuestion"
            root: window.root
            icon: "printer"
            title_text: window.root.reprint_ask_title_text
            message_text: window.root.reprint_ask_text
            cancel_text: window.root.reprint_ask_cancel_caption
            confirm_text: window.root.reprint_ask_print_caption
            onCancelled: window.root.reprint_ask_cancel()
            onConfirmed: window.root.reprint_ask_print()
        }
    }
    WidgetDialogSite {
        active: window.root.owed_label_text !== ""
        sourceComponent: ChoiceDialog {
            objectName: "OwedLabelQuestion"
            root: window.root
            icon: "printer"
            title_text: window.root.owed_label_title
            message_text: window.root.owed_label_text
            cancel_text: window.root.owed_label_cancel
            confirm_text: window.root.owed_label_confirm
            onCancelled: window.root.owed_label_skip()
            // The print takes the question away itself: refused while a print runs, it stays.
            onConfirmed: window.root.owed_label_print()
        }
    }
    WidgetDialogSite {
        active: window.root.box_elsewhere_text !== ""
        sourceComponent: ChoiceDialog {
            objectName: "BoxElsewhereQuestion"
            root: window.root
            icon: "box"
            title_text: window.root.box_elsewhere_title_text
            message_text: window.root.box_elsewhere_text
            cancel_text: window.root.box_elsewhere_cancel_caption
            confirm_text: window.root.box_elsewhere_close_caption
            onCancelled: window.root.box_elsewhere_cancel()
            // The close takes the question away itself: refused while a print runs, it stays.
            onConfirmed: window.root.box_elsewhere_close()
        }
    }
    WidgetDialogSite {
        active: window.root.logout_owed_text !== ""
        sourceComponent: ChoiceDialog {
            objectName: "LogoutOwedQuestion"
            root: window.root
            icon: "printer"
            title_text: window.root.logout_owed_title_text
            message_text: window.root.logout_owed_text
            cancel_text: window.root.logout_owed_stay_caption
            confirm_text: window.root.logout_owed_leave_caption
            onCancelled: window.root.logout_owed_stay()
            onConfirmed: window.root.logout_owed_leave()
        }
    }
    WidgetDialogSite {
        active: window.root.logout_waiting
        sourceComponent: ChoiceDialog {
            objectName: "LogoutWaitDialog"
            root: window.root
            icon: "person"
            title_text: window.root.logout_wait_title_text
            message_text: window.root.logout_wait_text
            cancel_text: window.root.logout_cancel_caption
            onCancelled: window.root.cancel_logout()
        }
    }
    WidgetDialogSite {
        active: window.root.device_picker_mode !== ""
        sourceComponent: DevicePickerDialog { objectName: "DevicePickerDialog"; root: window.root }
    }
    WidgetDialogSite {
        active: window.root.discard_dialog_visible
        sourceComponent: DiscardChangesDialog { objectName: "DiscardChangesDialog"; root: window.root }
    }
    WidgetDialogSite {
        active: window.root.editor_open
        sourceComponent: OnScreenInputDialog { objectName: "OnScreenInputDialog"; root: window.root }
    }
    WidgetDialogSite {
        z: window.layer_login
        active: window.root.operator_login_visible
        sourceComponent: OperatorLoginScreen { objectName: "OperatorLoginScreen"; root: window.root }
    }
    WidgetDialogSite {
        z: window.layer_pin
        active: window.root.pin_dialog_visible
        sourceComponent: PinDialog { objectName: "PinDialog"; root: window.root }
    }

    WidgetDialogSite {
        z: window.layer_alert
        active: window.root.settings_notice_text !== ""
        sourceComponent: AlertDialog {
            objectName: "SettingsFileNotice"
            root: window.root
            title_text: window.root.settings_notice_title_text
            message_text: window.root.settings_notice_text
            onDismissed: window.root.settings_notice_text = ""
        }
    }
    WidgetDialogSite {
        z: window.layer_alert
        active: window.root.alert_visible
        sourceComponent: AlertDialog {
            objectName: "AlertDialog"
            root: window.root
            onDismissed: window.root.alert_visible = false
        }
    }

    // A dialog is open: its backdrop takes the input of the screen beneath. Every modal site
    // counts, so a dialog added later is known here without being named; the root hears it
    // as the one answer the runtime asks before anything is recorded by itself.
    readonly property bool dialog_shown: {
        const sites = window.contentItem.children
        for (let i = 0; i < sites.length; ++i) {
            if (sites[i].modal === true && sites[i].active) return true
        }
        return false
    }
    onDialog_shownChanged: root.dialog_open = dialog_shown
    Component.onCompleted: root.dialog_open = dialog_shown

    // The toast stands where it leaves the texts of what is shown readable, and never over a
    // control or a title: its bottom edge 32 px above the window's, centred on the content band
    // (on the window over a dialog) or against one of its edges, or higher up where those places
    // (and the band of a warning that stands) are taken. Placed again whenever the scene is
    // redrawn, so a page or dialog that opens under it moves it aside.
    Loader {
        id: toast_site
        z: window.layer_toast
        active: window.root.toast_visible
        sourceComponent: Toast { objectName: "Toast"; root: window.root }
        onLoaded: place()
        function place() {
            if (!item) return
            const spot = ToastSpot.place(window.contentItem, toast_site, item.width, item.height,
                                         window.root.nav_rail_width,
                                         window.root.rail_content_width, window.dialog_shown)
            x = spot.x
            y = spot.y
        }
    }
    Connections {
        target: window
        enabled: toast_site.item !== null
        function onAfterAnimating() { toast_site.place() }
    }
}
