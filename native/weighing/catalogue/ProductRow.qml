import QtQuick
import Morvenkast.Weighing

// One product of the catalogue list: name, details and id; the product on the card is marked.
// A tap opens the product card at its top.
Rectangle {
    id: row
    objectName: "ProductRow"
    required property RootState root
    required property int index
    required property var modelData
    readonly property bool open: modelData.product_id === root.card_product_id
    readonly property bool narrow: root.narrow_window

    Accessible.role: Accessible.Button
    Accessible.ignored: ModalCover.covers(row)
    Accessible.name: modelData.name ?? ""
    Accessible.onPressAction: if (enabled && visible && touch.enabled) open_card()

    function open_card() {
        root.card_scroll = 0
        root.catalog_keyboard_visible = false
        root.card_visible = true
        root.open_product_card(index)
    }

    height: root.short_window ? 72 : 80
    radius: 14
    border.width: open ? 2 : 1
    border.color: open ? "#34d399" : "#d4d4d4"
    color: touch.pressed ? "#d1fae5" : touch.containsMouse ? "#f5f5f5" : open ? "#ecfdf5" : "#ffffff"

    Rectangle {
        x: 12
        y: row.root.short_window ? 12 : 16
        width: 48
        height: 48
        radius: 12
        color: row.open ? "#d1fae5" : "#e5e5e5"
        Icon {
            x: 13
            y: 13
            width: 22
            height: 22
            name: "box"
            color: row.open ? "#047857" : "#737373"
        }
    }
    Column {
        x: 12 + 48 + 10
        width: row.width - 24 - 20 - 48 - 72
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3
        TextLabel {
            Accessible.ignored: true
            width: parent.width
            text: row.modelData.name
            font.pixelSize: row.narrow ? 15 : 16
            font.weight: 700
            color: "#171717"
        }
        TextLabel {
            width: parent.width
            text: row.modelData.detail
            font.pixelSize: row.narrow ? 11 : 12
            font.weight: 500
            color: "#525252"
        }
    }
    Rectangle {
        x: row.width - 12 - 72 + 3
        y: row.root.short_window ? 20 : 24
        width: 66
        height: 32
        radius: 10
        color: "#ffffff"
        TextLabel {
            anchors.centerIn: parent
            text: "#" + row.modelData.product_id
            font.family: "Consolas"
            font.pixelSize: 11
            font.weight: 700
            color: "#737373"
        }
    }
    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        enabled: !row.root.catalog_busy
        onClicked: row.open_card()
    }
}
