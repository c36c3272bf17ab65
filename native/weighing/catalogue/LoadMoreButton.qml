import QtQuick
import Morvenkast.Weighing

// Loads the next fifty products of the current search; says how many are not shown yet.
ActionButton {
    id: button
    required property RootState root
    height: 52
    enabled_flag: !root.catalog_busy
    caption: root.catalog_busy ? root.catalog_loading_text
                               : root.catalog_load_more_caption + " · "
                                 + (root.catalog_total - root.catalog_rows.length)
    onClicked: root.catalog_next_page()
}
