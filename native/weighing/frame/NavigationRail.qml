import QtQuick
import Morvenkast.Weighing

// The rail on the left: the brand or compact header, the page entries, the exit entry and the
// footer. Its widths and paddings come from the root state's size classes.
Rectangle {
    id: rail
    required property RootState root

    color: "#ffffff"
    border.width: 1
    border.color: "#e4e4e7"

    Column {
        x: rail.root.rail_padding_left
        y: rail.root.rail_padding_top
        width: rail.root.rail_inner_width
        spacing: rail.root.rail_entry_spacing

        Rectangle {
            objectName: "NavRailHeaderBox"
            width: parent.width
            height: rail.root.nav_header_height
            radius: 14
            color: "#f4f4f5"
            TextLabel {
                objectName: "NavRailBrand"
                visible: !rail.root.nav_collapsed
                anchors.centerIn: parent
                text: "Morvenkast"
                font.pixelSize: 20
                font.bold: true
            }
        }
        Repeater {
            model: [
                { name: "NavWeighingEntry", caption: "Весовая станция", page: 0, action: "show_weighing_screen" },
                { name: "NavFixedWeightEntry", caption: "Фиксированный вес", page: 5, action: "show_fixed_weight_screen" },
                { name: "NavPrintTasksEntry", caption: "Задания на печать", page: 6, action: "show_print_tasks_screen" },
                { name: "NavProductsEntry", caption: "Товары", page: 7, action: "show_product_catalog" },
                { name: "NavStationEntry", caption: "РАБОЧАЯ СТАНЦИЯ", page: 8, action: "show_station_settings" },
                { name: "NavUpdateEntry", caption: "Обновление", page: 9, action: "show_update_screen" },
                { name: "NavSettingsEntry", caption: "Настройки", page: 1, action: "nav_settings_clicked" }
            ]
            delegate: NavEntry {
                required property var modelData
                objectName: modelData.name
                width: rail.root.rail_inner_width
                caption: modelData.caption
                collapsed: rail.root.nav_collapsed
                current: modelData.page === 1 ? (rail.root.current_page >= 1 && rail.root.current_page <= 4)
                                              : rail.root.current_page === modelData.page
                onActivated: rail.root[modelData.action]()
            }
        }
        NavEntry {
            objectName: "NavExitEntry"
            width: rail.root.rail_inner_width
            height: 48
            caption: rail.root.exit_text
            collapsed: rail.root.nav_exit_collapsed
            onActivated: rail.root.nav_exit_clicked()
        }
    }
}
