import QtQuick
import Morvenkast.Weighing

// The card of one catalogue product: name, article, shelf life and weighing mode, fixed weight,
// packaging and box, print templates and additional data, scrolled by dragging or by the two
// arrows. It shows root values only; the back button returns to the list.
Rectangle {
    id: card
    objectName: "CardFrame"
    required property RootState root
    readonly property bool narrow: root.narrow_window
    readonly property real pad: narrow ? 10 : 12
    readonly property real content_width: width - 2 * pad
    readonly property bool fixed: root.card_fixed_weight_mode

    color: "#ffffff"
    radius: 18
    border.width: 1
    border.color: "#e5e5e5"
    clip: true

    ActionButton {
        objectName: "BackButton"
        x: card.pad
        y: card.pad
        width: card.content_width
        height: 56
        style: "plain"
        font_size: 16
        caption: "‹  " + card.root.card_back_caption
        onClicked: {
            card.root.card_visible = false
            card.root.card_scroll = 0
        }
    }
    ListScroller {
        id: details
        objectName: "DetailsScroll"
        x: card.pad
        y: card.pad + 56 + 10
        width: card.content_width
        height: card.height - y - 10 - 52 - card.pad
        spacing: 10
        offset: card.root.card_scroll
        onOffset_moved: offset => card.root.card_scroll = offset

        TextLabel {
            objectName: "CardCaption"
            width: details.width
            height: 26
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 12
            font.weight: 700
            font.letterSpacing: 0.65
            color: "#525252"
            text: card.root.card_title
        }
        Rectangle {
            objectName: "HeroPanel"
            width: details.width
            height: card.narrow ? 112 : 126
            radius: 16
            color: "#ecfdf5"
            border.width: 1
            border.color: "#a7f3d0"
            Rectangle {
                objectName: "HeroIconBadge"
                x: 14 + 2
                y: 14 + (card.narrow ? 16 : 23)
                width: 52
                height: 52
                radius: 14
                color: "#d1fae5"
                Icon {
                    objectName: "HeroIcon"
                    x: 13
                    y: 13
                    width: 26
                    height: 26
                    name: "box"
                    color: "#047857"
                }
            }
            Column {
                objectName: "HeroTextColumn"
                x: 14 + 56 + 12
                y: 14
                width: parent.width - x - 14
                TextLabel {
                    objectName: "ProductNameText"
                    width: parent.width
                    height: card.narrow ? 58 : 70
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    font.pixelSize: card.narrow ? 18 : 19
                    font.weight: 800
                    color: "#171717"
                    text: card.root.card_name
                }
                TextLabel {
                    objectName: "ArticleLineText"
                    width: parent.width
                    height: 18
                    verticalAlignment: Text.AlignVCenter
                    font.family: "Consolas"
                    font.pixelSize: 12
                    font.weight: 600
                    color: "#525252"
                    text: card.root.card_article_caption + " " + card.root.card_article
                }
            }
        }
        Item {
            objectName: "ChipRow"
            width: details.width
            height: 42
            Rectangle {
                objectName: "ShelfLifeChip"
                width: parent.width - type_chip.width - 10
                height: 42
                radius: 11
                color: "#f5f5f5"
                TextLabel {
                    objectName: "ShelfLifeChipText"
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.width - 16)
                    font.pixelSize: 12
                    font.weight: 700
                    color: "#262626"
                    text: card.root.card_shelf_life_caption + " · " + card.root.card_shelf_life
                }
            }
            Rectangle {
                id: type_chip
                objectName: "WeighingTypeChip"
                x: parent.width - width
                width: card.narrow ? 150 : 136
                height: 42
                radius: 11
                color: card.fixed ? "#d1fae5" : "#fffbeb"
                TextLabel {
                    objectName: "WeighingTypeChipText"
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.width - 8)
                    font.pixelSize: 11
                    font.weight: 800
                    color: card.fixed ? "#047857" : "#b45309"
                    text: card.fixed ? card.root.card_fixed_badge : card.root.card_weighing_badge
                }
            }
        }
        Rectangle {
            objectName: "FixedWeightPanel"
            width: details.width
            height: 64
            radius: 14
            color: "#fafafa"
            border.width: 1
            border.color: "#e5e5e5"
            ValueTile {
                objectName: "FixedWeightTile"
                x: 14
                y: 18
                width: parent.width - 28
                value_color: "#047857"
                label: card.root.card_fixed_weight_caption
                value: card.root.card_fixed_weight
            }
        }
        CardPanel {
            objectName: "PackagingPanel"
            width: details.width
            title: card.root.card_packaging_title
            ValueTile {
                objectName: "PackageContainerTile"
                width: parent.width
                label: card.root.card_package_container_caption
                value: card.root.card_package_container
            }
            ValueTile {
                objectName: "PackageTareTile"
                width: parent.width
                label: card.root.card_package_tare_caption
                value: card.root.card_package_tare
            }
            ValueTile {
                objectName: "BoxContainerTile"
                width: parent.width
                label: card.root.card_box_container_caption
                value: card.root.card_box_container
            }
            ValueTile {
                objectName: "BoxTareTile"
                width: parent.width
                label: card.root.card_box_tare_caption
                value: card.root.card_box_tare
            }
            ValueTile {
                objectName: "PackagesPerBoxTile"
                width: parent.width
                label: card.root.card_box_packages_caption
                value: card.root.card_box_packages
            }
        }
        CardPanel {
            objectName: "TemplatesPanel"
            width: details.width
            title: card.root.card_templates_title
            ValueTile {
                objectName: "PackageTemplateTile"
                width: parent.width
                label: card.root.card_package_template_caption
                value: card.root.card_package_template
            }
            ValueTile {
                objectName: "BoxTemplateTile"
                width: parent.width
                label: card.root.card_box_template_caption
                value: card.root.card_box_template
            }
            ValueTile {
                objectName: "PalletTemplateTile"
                width: parent.width
                label: card.root.card_pallet_template_caption
                value: card.root.card_pallet_template
            }
        }
        CardPanel {
            objectName: "ExtraDataPanel"
            title_name: "ExtraDataTitle"
            width: details.width
            title: card.root.card_extra_data_caption
            TextLabel {
                objectName: "ExtraDataText"
                width: parent.width
                wrapMode: Text.Wrap
                elide: Text.ElideNone
                font.pixelSize: 13
                font.weight: 500
                color: "#262626"
                text: card.root.card_extra_data
            }
        }
    }
    ScrollArrowButton {
        objectName: "ScrollUpButton"
        x: card.width - card.pad - 2 * 52 - 8
        y: card.height - card.pad - 52
        width: 52
        height: 52
        text: "▲"
        enabled_flag: card.root.card_scroll < 0
        onClicked: card.root.card_scroll = Math.min(0, card.root.card_scroll + 180)
    }
    ScrollArrowButton {
        objectName: "ScrollDownButton"
        x: card.width - card.pad - 52
        y: card.height - card.pad - 52
        width: 52
        height: 52
        text: "▼"
        enabled_flag: card.root.card_scroll > details.lowest_offset
        onClicked: card.root.card_scroll = Math.max(details.lowest_offset,
                                                    card.root.card_scroll - 180)
    }
}
