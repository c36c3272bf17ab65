import QtQuick
import Morvenkast.Weighing

// The catalogue's search and list: search field, keyboard and search buttons, the touch
// keyboard while it is open, the list title with its counts and hint, and the product rows with
// the empty note, the load-more button and the scroll buttons. Everything it shows and changes
// is the root's, so a pane built again shows the same search, keyboard and place in the list.
Rectangle {
    id: pane
    required property RootState root
    readonly property real pad: root.narrow_window ? 10 : 14
    readonly property real gap: root.narrow_window ? 8 : 10
    readonly property real search_height: root.short_window ? 54 : 62
    readonly property real inner_width: width - 2 * pad
    readonly property int row_count: root.catalog_rows.length
    // Beside a list too short for both (the keyboard and a warning's band on a 600 px window) the
    // buttons would stand on one another: the list is then flicked by hand.
    readonly property bool scroll_buttons: row_count > (root.catalog_keyboard_visible ? 2 : 4)
                                           && list_area.height >= 2 * 52 + 8

    function search(text) {
        root.catalog_list_scroll = 0
        root.catalog_search(text)
    }

    color: "#ffffff"
    border.width: 1
    border.color: "#e5e5e5"
    radius: 18
    clip: true

    Column {
        x: pane.pad
        y: pane.pad
        width: pane.inner_width
        spacing: pane.gap

        Item {
            objectName: "search_row"
            width: parent.width
            height: pane.search_height
            TextField {
                id: field
                objectName: "search_field"
                width: parent.width - keyboard_button.width - search_button.width - 2 * spacing
                height: parent.height
                readonly property real spacing: pane.root.narrow_window ? 8 : 12
                text: pane.root.catalog_query
                placeholder: pane.root.catalog_search_placeholder
                font_size: pane.root.short_window ? 16 : 18
                onTyped: text => pane.search(text)
                onEdited: text => pane.root.catalog_query = text
                Keys.onReturnPressed: {
                    pane.search(field.text)
                    pane.root.catalog_keyboard_visible = false
                }
            }
            ActionButton {
                id: keyboard_button
                objectName: "keyboard_button"
                x: field.width + field.spacing
                width: pane.root.narrow_window ? 142 : 178
                height: parent.height
                font_size: pane.root.short_window ? 14 : 16
                style: pane.root.catalog_keyboard_visible ? "primary" : "plain"
                caption: pane.root.catalog_keyboard_visible ? pane.root.keyboard_hide_text
                                                            : pane.root.keyboard_show_text
                onClicked: {
                    if (pane.root.catalog_keyboard_visible) {
                        pane.root.catalog_keyboard_visible = false
                        return
                    }
                    pane.root.catalog_keyboard_visible = true
                    // In the alphabet of the names listed, whatever the window's language.
                    pane.root.keyboard_layout = pane.root.names_keyboard_layout(pane.root.catalog_rows)
                    pane.root.keyboard_shift = false
                }
            }
            ActionButton {
                id: search_button
                objectName: "search_button"
                x: parent.width - width
                width: pane.root.narrow_window ? 118 : 144
                height: parent.height
                font_size: pane.root.short_window ? 14 : 16
                enabled_flag: !pane.root.catalog_busy
                caption: pane.root.catalog_busy ? "…" : pane.root.catalog_search_caption
                onClicked: {
                    pane.search(pane.root.catalog_query)
                    pane.root.catalog_keyboard_visible = false
                }
            }
        }
        Loader {
            active: pane.root.catalog_keyboard_visible
            visible: active
            width: parent.width
            height: item ? item.height : 0
            sourceComponent: SearchKeyboardHost {
                objectName: "CatalogKeyboardHost"
                root: pane.root
                width: pane.inner_width
                large: true
                compact: pane.root.short_window
                query: pane.root.catalog_query
                onSearch: text => {
                    pane.root.catalog_query = text
                    pane.search(text)
                }
                onDone: {
                    pane.search(pane.root.catalog_query)
                    pane.root.catalog_keyboard_visible = false
                }
            }
        }
        Item {
            objectName: "title_row"
            width: parent.width
            height: 32
            TextLabel {
                objectName: "list_title"
                width: parent.width - (hint.item ? hint.item.implicitWidth : 0)
                height: 32
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 12
                font.weight: 700
                font.letterSpacing: 0.45
                color: "#404040"
                text: pane.root.catalog_list_title + " · " + pane.row_count + " / "
                      + pane.root.catalog_total
            }
            Loader {
                id: hint
                active: !pane.root.narrow_window
                x: parent.width - (item ? item.implicitWidth : 0)
                sourceComponent: ProductListHint {
                    objectName: "ProductListHint"
                    root: pane.root
                }
            }
        }
    }

    // The list takes the height the column above leaves.
    Item {
        id: list_area
        objectName: "list_row"
        x: pane.pad
        y: pane.pad + childrenRectTop()
        width: pane.inner_width
        height: pane.height - y - pane.pad
        function childrenRectTop() {
            return pane.search_height + pane.gap + (pane.root.catalog_keyboard_visible
                    ? (pane.root.short_window ? 300 : 330) + pane.gap : 0) + 32 + pane.gap
        }

        ListScroller {
            id: list
            objectName: "product_list"
            width: parent.width - (pane.scroll_buttons ? 52 + 8 : 0)
            height: parent.height
            spacing: 8
            offset: pane.root.catalog_list_scroll
            onOffset_moved: offset => pane.root.catalog_list_scroll = offset

            Loader {
                active: pane.row_count === 0
                visible: active
                width: list.width
                height: active ? 176 : 0
                sourceComponent: ProductListEmptyNote {
                    objectName: "ProductListEmptyNote"
                    root: pane.root
                    width: list.width
                }
            }
            Repeater {
                model: pane.root.catalog_rows
                ProductRow {
                    root: pane.root
                    width: list.width
                }
            }
            Loader {
                active: pane.root.catalog_has_more
                visible: active
                width: list.width
                height: active ? 52 : 0
                sourceComponent: LoadMoreButton {
                    objectName: "LoadMoreButton"
                    root: pane.root
                    width: list.width
                }
            }
        }
        Loader {
            active: pane.scroll_buttons
            x: parent.width - 52
            height: parent.height
            sourceComponent: ScrollButtonColumn {
                objectName: "ProductListScrollButtons"
                height: list_area.height
                offset: pane.root.catalog_list_scroll
                lowest_offset: list.lowest_offset
                step: pane.root.short_window ? 148 : 164
                onOffset_moved: offset => pane.root.catalog_list_scroll = offset
            }
        }
    }
}
