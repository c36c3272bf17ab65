import QtQuick
import Morvenkast.Weighing

// Screen 7: the title with the count line, the total badge and the refresh button over either
// the product list or the card of one product.
Rectangle {
    id: screen
    required property RootState root
    readonly property real pad: root.content_padding
    readonly property real header_height: root.short_window ? 54 : 62
    readonly property real gap: root.narrow_window ? 10 : 14
    readonly property int row_count: root.catalog_rows.length

    color: "#fafafa"

    // The screen takes the input of the area it covers, so the weighing screen below is inert.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }

    Item {
        id: header
        x: screen.pad
        y: screen.pad
        width: screen.width - 2 * screen.pad
        height: screen.header_height
        readonly property real spacing: screen.root.narrow_window ? 8 : 12

        Column {
            width: badge.x - header.spacing
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            TextLabel {
                objectName: "ProductCatalogScreenTitle"
                width: parent.width
                font.pixelSize: screen.root.narrow_window ? 23 : 27
                font.weight: 800
                color: "#171717"
                text: screen.root.catalog_title
            }
            TextLabel {
                objectName: "CatalogCountLine"
                width: parent.width
                font.pixelSize: 12
                color: screen.root.catalog_failed ? "#dc2626" : "#737373"
                text: screen.root.catalog_failed ? screen.root.catalog_status
                    : screen.root.catalog_busy ? screen.root.catalog_loading_text
                    : screen.root.catalog_shown_word + " " + screen.row_count + " "
                      + screen.root.catalog_of_word + " " + screen.root.catalog_total
            }
        }
        Rectangle {
            id: badge
            objectName: "CatalogTotalBadge"
            x: refresh.x - header.spacing - width
            y: (screen.header_height - 40) / 2
            width: screen.root.narrow_window ? 110 : 138
            height: 40
            radius: 14
            border.width: 1
            color: screen.root.catalog_has_more ? "#fffbeb" : "#ecfdf5"
            border.color: screen.root.catalog_has_more ? "#fcd34d" : "#a7f3d0"
            TextLabel {
                objectName: "CatalogTotalText"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 8)
                font.pixelSize: screen.root.narrow_window ? 11 : 12
                font.weight: 750
                color: screen.root.catalog_has_more ? "#b45309" : "#047857"
                text: screen.root.count_with_noun(screen.root.catalog_total,
                                                  screen.root.products_counted_forms)
            }
        }
        ActionButton {
            id: refresh
            objectName: "CatalogRefreshButton"
            x: header.width - width
            width: screen.root.narrow_window ? 118 : 148
            height: 48
            enabled_flag: !screen.root.catalog_busy
            caption: screen.root.catalog_busy ? "…" : screen.root.catalog_refresh_caption
            onClicked: screen.root.read_catalog()
        }
    }
    Loader {
        x: screen.pad
        y: screen.pad + screen.header_height + screen.gap
        width: screen.width - 2 * screen.pad
        height: screen.height - y - screen.pad
        sourceComponent: screen.root.card_visible ? card : pane
    }
    Component {
        id: pane
        ProductListPane {
            objectName: "ProductListPane"
            root: screen.root
        }
    }
    Component {
        id: card
        ProductCard {
            root: screen.root
        }
    }
}
