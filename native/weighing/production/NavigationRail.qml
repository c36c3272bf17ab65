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

    // The column's fixed slots; the entry list takes what is left, at least 50 high.
    readonly property real list_height: Math.max(50, rail.height - root.rail_padding_top
        - root.rail_padding_bottom - root.nav_header_height - 2 * rail.gap - 48
        - root.rail_footer_height)

    Item {
        id: header
        objectName: "NavRailHeaderBox"
        x: rail.root.rail_padding_left
        y: rail.root.rail_padding_top
        width: rail.root.rail_inner_width
        height: rail.root.nav_header_height
        Item {
            objectName: "NavRailBrand"
            visible: !rail.compact
            anchors.fill: parent
            NavLogo {
                objectName: "NavRailLogo"
                x: 1
                anchors.verticalCenter: parent.verticalCenter
            }
            TextLabel {
                objectName: "NavRailName"
                x: 46 + 10
                width: parent.width - 46 - 44 - 20
                height: parent.height
                verticalAlignment: Text.AlignVCenter
                text: "Morvenkast"
                color: "#171717"
                font.pixelSize: 20
                font.weight: 800
                // A 256 px rail leaves the name a few pixels less than it needs at 20 px.
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 10
            }
            BrandMark {
                objectName: "NavRailCollapse"
                x: parent.width - 44
                anchors.verticalCenter: parent.verticalCenter
                icon: "rail_collapse"
                accessible_name: rail.root.rail_collapse_text
                onClicked: rail.root.nav_user_collapsed = !rail.root.nav_user_collapsed
            }
        }
        BrandMark {
            objectName: "NavRailHeader"
            visible: rail.compact
            anchors.centerIn: parent
            icon: "rail_expand"
            accessible_name: rail.root.rail_expand_text
            onClicked: rail.root.nav_user_collapsed = !rail.root.nav_user_collapsed
        }
    }

    Flickable {
        id: list
        objectName: "NavListFlickable"
        x: rail.root.rail_padding_left
        y: header.y + header.height
        width: rail.root.rail_inner_width
        height: rail.list_height
        contentWidth: width
        contentHeight: Math.max(height, entries.implicitHeight)
        // Scrolls only when the window is too low for every entry.
        interactive: entries.implicitHeight > height
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ListScrollBar {}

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
        y: list.y + list.height + rail.gap
        width: rail.root.rail_inner_width
        exit_style: true
        caption: rail.root.exit_text
        icon: "exit"
        collapsed: rail.compact
        onActivated: rail.root.nav_exit_clicked()
    }

    // The footer keeps its fixed box; its blocks are placed from its top padding, the card
    // centred between the paddings.
    Item {
        id: footer
        objectName: "NavFooter"
        readonly property bool is_short: rail.root.short_window
        readonly property real pad_top: is_short ? 5 : 8
        readonly property real pad_bottom: is_short ? 5 : 7
        x: rail.root.rail_padding_left
        y: exitEntry.y + exitEntry.height + rail.gap
        width: rail.root.rail_inner_width
        height: rail.root.rail_footer_height
        Rectangle {
            objectName: "NavFooterDivider"
            width: parent.width
            height: 1
            color: "#e5e5e5"
        }
        Loader {
            active: !rail.compact
            visible: active
            // On a whole pixel: a card at a half pixel blurs its one-pixel borders.
            y: Math.floor(footer.pad_top + (footer.height - footer.pad_top - footer.pad_bottom
                                            - height) / 2)
            width: rail.root.nav_rail_inner_width
            height: footer.is_short ? 112 : 132
            sourceComponent: NavStatusCard { root: rail.root; width: rail.root.nav_rail_inner_width }
        }
        Loader {
            active: rail.compact
            visible: active
            y: footer.pad_top
            width: parent.width
            sourceComponent: NavCompactFooter { root: rail.root }
        }
    }
}
