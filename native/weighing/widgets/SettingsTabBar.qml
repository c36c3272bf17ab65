import QtQuick
import Morvenkast.Weighing

// The tabs over the settings pages: printers, scales, queue, diagnostics. A tab is lit while
// its page is shown; a tap asks the owner to switch, also on the tab already shown.
Rectangle {
    id: bar
    property int active_page: 0
    property string printers_text: ""
    property string scales_text: ""
    property string queue_text: ""
    property string diagnostics_text: ""
    signal printers_clicked
    signal scales_clicked
    signal queue_clicked
    signal diagnostics_clicked

    readonly property real tab_width: (width - 8 - 3 * 4) / 4

    height: 52
    color: "#ffffff"
    border.width: 1
    border.color: "#e5e5e5"
    radius: 14

    SegmentButton {
        objectName: "SettingsTabPrinters"
        x: 4
        y: 4
        width: bar.tab_width
        text: bar.printers_text
        selected: bar.active_page === 3
        onClicked: bar.printers_clicked()
    }
    SegmentButton {
        objectName: "SettingsTabScales"
        x: 4 + (bar.tab_width + 4)
        y: 4
        width: bar.tab_width
        text: bar.scales_text
        selected: bar.active_page === 4
        onClicked: bar.scales_clicked()
    }
    SegmentButton {
        objectName: "SettingsTabQueue"
        x: 4 + 2 * (bar.tab_width + 4)
        y: 4
        width: bar.tab_width
        text: bar.queue_text
        selected: bar.active_page === 1
        onClicked: bar.queue_clicked()
    }
    SegmentButton {
        objectName: "SettingsTabDiagnostics"
        x: 4 + 3 * (bar.tab_width + 4)
        y: 4
        width: bar.tab_width
        text: bar.diagnostics_text
        selected: bar.active_page === 2
        onClicked: bar.diagnostics_clicked()
    }
}
