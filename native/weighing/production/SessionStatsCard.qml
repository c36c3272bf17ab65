import QtQuick
import Morvenkast.Weighing

// The right column's card of the running session: batch and production date (each opens its
// dialog), the last pack and box numbers, how full the box is, the boxes on the pallet and
// the packs in total.
Item {
    id: stats
    required property RootState root
    readonly property bool is_short: root.short_window

    CardShadow { target: face; radius: 24; blur: 5; offset_y: 1; argb: "0d000000" }
    Rectangle {
        id: face
        // Screen readers find the session's figures inside the card.
        Accessible.role: Accessible.Pane
        Accessible.ignored: ModalCover.covers(face)
        width: parent.width
        height: parent.height
        radius: 24
        color: "#ffffff"
        border.width: 1
        border.color: "#e5e5e5"
        clip: true

        // A card shorter than its figures (a warning's band takes the foot of a short window)
        // scrolls them instead of drawing them past its edge. (They keep the card's indentation.)
        Flickable {
            objectName: "SessionStatsFlickable"
            width: face.width
            height: face.height
            contentHeight: figures.height + 2 * stats.root.session_stats_padding
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            clip: true

        Column {
            id: figures
            x: stats.root.session_stats_padding
            y: stats.root.session_stats_padding
            width: stats.root.session_stats_content_width
            spacing: stats.root.session_stats_spacing

            TextLabel {
                objectName: "SessionStatsCaption"
                width: parent.width
                text: "СТАТИСТИКА СЕССИИ"
                color: "#737373"
                font.pixelSize: 14
                font.weight: Font.DemiBold
                font.letterSpacing: 1.4
            }
            CounterCard {
                objectName: "BatchTile"
                width: parent.width
                compact: stats.is_short
                title: "ПАРТИЯ"
                value: stats.root.batch_number
                icon: "hash"
                onClicked: stats.root.batch_number_dialog_visible = true
            }
            CounterCard {
                objectName: "MarkingDateTile"
                width: parent.width
                compact: stats.is_short
                small_title: true
                title: stats.root.narrow_window ? "ДАТА ПРОИЗВ." : "ДАТА ПРОИЗВОДСТВА"
                value: stats.root.marking_date
                icon: "calendar"
                onClicked: {
                    stats.root.prepare_date_picker()
                    stats.root.date_picker_visible = true
                }
            }
            ValueTile {
                objectName: "PackageNumberCounter"
                width: parent.width
                compact: stats.is_short
                label: "Упаковка №"
                value: stats.root.package_number
            }
            ValueTile {
                objectName: "BoxNumberCounter"
                width: parent.width
                compact: stats.is_short
                label: "Короб №"
                value: stats.root.box_number
            }
            Item {
                objectName: "BoxFillBlock"
                width: parent.width
                height: stats.root.box_fill_block_height
                TextLabel {
                    objectName: "BoxFillCaption"
                    text: "В коробе"
                    color: "#737373"
                    font.pixelSize: 14
                }
                TextLabel {
                    objectName: "BoxFillCount"
                    anchors.right: parent.right
                    horizontalAlignment: Text.AlignRight
                    text: stats.root.box_package_count + " / "
                          + (stats.root.box_capacity > 0 ? stats.root.box_capacity : "—")
                    color: "#171717"
                    font.family: "Consolas"
                    font.pixelSize: 14
                }
                Rectangle {
                    objectName: "BoxFillTrack"
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 8
                    radius: 4
                    color: "#e5e5e5"
                    clip: true
                    Rectangle {
                        objectName: "BoxFillBar"
                        width: stats.root.box_fill_width
                        height: 8
                        radius: 4
                        color: stats.root.box_capacity > 0
                               && stats.root.box_package_count > stats.root.box_capacity
                               ? "#ef4444" : "#10b981"
                    }
                }
            }
            ValueTile {
                objectName: "PalletBoxesCounter"
                width: parent.width
                compact: stats.is_short
                label: "Коробов на паллете"
                value: String(stats.root.boxes_on_pallet)
            }
            ValueTile {
                objectName: "TotalPackagesCounter"
                width: parent.width
                compact: stats.is_short
                label: "Всего упаковок"
                value: String(stats.root.session_package_count)
            }
        }
        }
    }
}
