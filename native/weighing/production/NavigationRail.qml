import QtQuick
import QtQuick.Controls
import Morvenkast.Weighing

// The rail on the left: the brand or compact header, the page entries, the exit entry and the
// footer with the server, station and operator. Widths and paddings come from the root
// state's size classes.
Rectangle {
    id: rail
    required property RootState root
    readonly property bool compact: root.nav_collapsed
    readonly property real gap: root.short_window ? 5 : 8

    color: "#eeffffff"
    border.width: 1
    border.color: "#e5e5e5"

    Rectangle {
        id: header
        objectName: "NavRailHeaderBox"
        x: rail.root.rail_padding_left
        y: rail.root.rail_padding_top
        width: rail.root.rail_inner_width
        height: rail.root.nav_header_height
        radius: 14
        color: "transparent"
        Row {
            objectName: "NavRailBrand"
            visible: !rail.compact
            anchors.verticalCenter: parent.verticalCenter
            x: 8
            spacing: 10
            BrandMark {
                anchors.verticalCenter: parent.verticalCenter
                onClicked: rail.root.nav_user_collapsed = !rail.root.nav_user_collapsed
            }
            TextLabel {
                anchors.verticalCenter: parent.verticalCenter
                text: "Morvenkast"
                color: "#171717"
                font.pixelSize: 18
                font.bold: true
            }
        }
        BrandMark {
            objectName: "NavRailHeader"
            visible: rail.compact
            anchors.centerIn: parent
            onClicked: rail.root.nav_user_collapsed = !rail.root.nav_user_collapsed
        }
    }

    Flickable {
        id: list
        objectName: "NavListFlickable"
        x: rail.root.rail_padding_left
        y: header.y + header.height + rail.gap
        width: rail.root.rail_inner_width
        height: exitEntry.y - rail.gap - y
        contentHeight: entries.implicitHeight
        interactive: false
        clip: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOff }

        Column {
            id: entries
            objectName: "NavEntryColumn"
            width: parent.width
            spacing: rail.root.rail_entry_spacing
            Repeater {
                model: [
                    { name: "NavWeighing", caption: "Весовая станция", icon: "scales", first: 0, last: 0, action: "show_weighing_screen" },
                    { name: "NavFixedWeight", caption: "Фиксированный вес", icon: "weight", first: 5, last: 5, action: "show_fixed_weight_screen" },
                    { name: "NavPrintTasks", caption: "Задания на печать", icon: "clipboard", first: 6, last: 6, action: "show_print_tasks_screen" },
                    { name: "NavProducts", caption: "Товары", icon: "box", first: 7, last: 7, action: "show_product_catalog" },
                    { name: "NavStation", caption: "РАБОЧАЯ СТАНЦИЯ", icon: "station", first: 8, last: 8, action: "show_station_settings" },
                    { name: "NavUpdate", caption: "Обновление", icon: "repeat", first: 9, last: 9, action: "show_update_screen" },
                    { name: "NavSettings", caption: "Настройки", icon: "settings", first: 1, last: 4, action: "nav_settings_clicked" }
                ]
                delegate: NavEntry {
                    required property var modelData
                    base_name: modelData.name
                    width: entries.width
                    caption: modelData.caption
                    icon: modelData.icon
                    collapsed: rail.compact
                    current: rail.root.current_page >= modelData.first && rail.root.current_page <= modelData.last
                    onActivated: rail.root[modelData.action]()
                }
            }
        }
    }

    CardShadow { target: exitEntry; radius: 12; blur: 10; offset_y: 2; argb: "22dc2626" }
    NavEntry {
        id: exitEntry
        base_name: "NavExit"
        x: rail.root.rail_padding_left
        y: footer.y - rail.gap - height
        width: rail.root.rail_inner_width
        exit_style: true
        caption: rail.root.exit_text
        icon: "exit"
        collapsed: rail.compact
        onActivated: rail.root.nav_exit_clicked()
    }

    Column {
        id: footer
        objectName: "NavFooter"
        x: rail.root.rail_padding_left
        y: rail.height - rail.root.rail_padding_bottom - height
        width: rail.root.rail_inner_width
        spacing: rail.gap
        Rectangle {
            objectName: "NavFooterDivider"
            width: parent.width
            height: 1
            color: "#e5e5e5"
        }
        Loader {
            width: parent.width
            active: !rail.compact
            visible: active
            sourceComponent: NavStatusCard { root: rail.root; width: footer.width }
        }
        Loader {
            width: parent.width
            active: rail.compact
            visible: active
            sourceComponent: NavCompactFooter { root: rail.root; width: footer.width }
        }
    }
}
