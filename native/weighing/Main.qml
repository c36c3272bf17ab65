import QtQuick
import QtQuick.Window
import Morvenkast.Weighing

// The station window: the rail and the content band, the weighing screen beneath, then the
// pages and dialogs that exist only while their condition holds. Layers, bottom to top:
// working screens, the print-job confirmation, pickers and input dialogs, the operator login,
// the PIN dialog, the attention dialog; the toast floats above and takes no input.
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
        height: window.height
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

    component DialogSite: Loader {
        required property string name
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
        anchors.fill: parent
        z: window.layer_dialogs
    }

    Row {
        objectName: "MainRow"
        anchors.fill: parent

        NavigationRail {
            objectName: "NavigationRail"
            root: window.root
            width: window.root.nav_rail_width
            height: parent.height
        }
        Rectangle {
            objectName: "ContentArea"
            width: window.root.rail_content_width
            height: parent.height
            color: "#fafafa"

            WeighingScreen {
                objectName: "WeighingScreen"
                root: window.root
                x: window.root.content_offset_x
                width: window.root.content_width
                height: parent.height
            }
        }
    }

    PageSite { page: 1; name: "PrintQueueScreen"; title: window.root.queue_title_text }
    PageSite { page: 2; name: "DiagnosticsScreen"; title: window.root.diagnostics_title_text }
    PageSite { page: 3; name: "PrinterSettingsScreen"; title: window.root.printer_setup_title }
    PageSite { page: 4; name: "ScaleSettingsScreen"; title: window.root.scale_settings_title }
    PageSite { page: 5; name: "FixedWeightScreen"; title: window.root.fixed_title_text }
    PageSite { page: 6; name: "PrintTasksScreen"; title: window.root.tasks_title_text }
    PageSite { page: 7; name: "ProductCatalogScreen"; title: window.root.catalog_title }
    PageSite { page: 8; name: "StationSettingsScreen"; title: "РАБОЧАЯ СТАНЦИЯ" }
    Loader {
        x: window.root.nav_rail_width + window.root.content_offset_x
        width: window.root.content_width
        height: window.height
        z: window.layer_pages
        active: window.root.current_page === 9
        sourceComponent: UpdateScreen { objectName: "UpdateScreen"; root: window.root }
    }

    DialogSite { name: "PrintJobConfirmDialog"; active: window.root.queue_confirm_visible; z: window.layer_job_confirm; panel_width: window.root.small_dialog_width }
    WidgetDialogSite {
        active: window.root.restore_dialog_visible
        sourceComponent: RestoreConfirmDialog { objectName: "RestoreConfirmDialog"; root: window.root }
    }
    DialogSite { name: "FixedWeightProductPicker"; active: window.root.fixed_picker_visible }
    WidgetDialogSite {
        active: window.root.quantity_dialog_visible
        sourceComponent: LabelQuantityDialog { objectName: "LabelQuantityDialog"; root: window.root }
    }
    DialogSite { name: "ProductPicker"; active: window.root.product_picker_visible }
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
    DialogSite { name: "DevicePickerDialog"; active: window.root.device_picker_mode !== "" }
    DialogSite { name: "DiscardChangesDialog"; active: window.root.discard_dialog_visible; panel_width: window.root.small_dialog_width }
    DialogSite { name: "OnScreenInputDialog"; active: window.root.editor_open }
    DialogSite { name: "OperatorLoginScreen"; active: window.root.operator_login_visible; z: window.layer_login; panel_width: window.root.operator_panel_width }
    DialogSite { name: "PinDialog"; active: window.root.pin_dialog_visible; z: window.layer_pin; panel_width: window.root.operator_panel_width }

    WidgetDialogSite {
        z: window.layer_alert
        active: window.root.alert_visible
        sourceComponent: AlertDialog { objectName: "AlertDialog"; root: window.root }
    }

    Loader {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 32
        z: window.layer_toast
        active: window.root.toast_visible
        sourceComponent: Rectangle {
            objectName: "Toast"
            width: window.root.compact_dialog_width
            height: toastText.implicitHeight + 32
            radius: 12
            color: "#18181b"
            TextLabel {
                id: toastText
                objectName: "ToastText"
                anchors.centerIn: parent
                width: parent.width - 32
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                elide: Text.ElideNone
                color: "#ffffff"
                text: window.root.toast_text
            }
        }
    }
}
