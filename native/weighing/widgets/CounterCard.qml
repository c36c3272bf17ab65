import QtQuick
import Morvenkast.Weighing

// A tappable card of the weighing screen (batch, production date): caption on the left, the
// value in digits and a green icon box on the right.
Rectangle {
    id: card
    property string title: ""
    property string value: ""
    property string icon: ""
    property bool compact: false
    property bool small_title: false
    signal clicked

    // The value and its icon box keep their own width and the caption takes the rest, but the
    // caption keeps at least its longest word at 10 px: a value longer than that leaves shrinks.
    readonly property real value_room: Math.max(0, width - 2 * 10 - 10 - caption_floor.contentWidth
                                                   - 12 - 34)
    readonly property real value_row_width: Math.min(value_text.implicitWidth, value_room) + 12 + 34

    // A push button to screen readers, named by its caption and value; its texts stay inside.
    Accessible.role: Accessible.Button
    Accessible.ignored: ModalCover.covers(card)
    Accessible.name: value === "" ? title : title + ": " + value
    Accessible.onPressAction: if (enabled && visible) clicked()
    height: compact ? 42 : 46
    radius: 12
    border.width: 1
    border.color: area.containsMouse ? "#6ee7b7" : "#d4d4d4"
    color: area.pressed ? "#d1fae5" : area.containsMouse ? "#ecfdf5" : "#f5f5f5"

    BoxLayout {
        id: cells
        size: card.width
        padding: 10
        spacing: 10
        preferreds: [caption.implicitWidth, card.value_row_width]
        minimums: [0, card.value_row_width]
        stretches: [1, 0]
    }
    // Measures only: the caption's longest word at the smallest size it may take.
    TextLabel {
        id: caption_floor
        Accessible.ignored: true
        visible: false
        width: 1
        wrapMode: Text.WordWrap
        elide: Text.ElideNone
        text: card.title
        font.pixelSize: 10
        font.bold: true
        font.letterSpacing: caption.font.letterSpacing
    }
    TextLabel {
        id: caption
        // The card reads "title: value" itself; its texts are not read again.
        Accessible.ignored: true
        objectName: card.objectName ? card.objectName + "Title" : ""
        x: cells.positions[0] ?? 0
        width: cells.sizes[0] ?? 0
        height: card.height
        verticalAlignment: Text.AlignVCenter
        text: card.title
        color: "#737373"
        font.pixelSize: card.small_title ? 11 : 12
        font.bold: true
        font.letterSpacing: card.small_title ? 0.35 : 0.8
        // The value keeps its width, so a long batch number leaves the caption little room:
        // the caption breaks onto a second line and shrinks only as far as it must (not below
        // 10 px), so the operator still reads what the card is.
        wrapMode: Text.WordWrap
        lineHeight: 0.9
        fontSizeMode: Text.Fit
        minimumPixelSize: 10
    }
    Item {
        x: cells.positions[1] ?? 0
        width: cells.sizes[1] ?? 0
        height: card.height
        TextLabel {
            id: value_text
            Accessible.ignored: true
            objectName: card.objectName ? card.objectName + "Value" : ""
            // Packed against the right edge, before the icon box.
            x: parent.width - 34 - 12 - width
            width: Math.min(implicitWidth, Math.max(parent.width - 46, 0))
            height: card.height
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideNone
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 10
            clip: true
            text: card.value
            color: area.containsMouse ? "#059669" : "#171717"
            font.family: "Consolas"
            font.pixelSize: 17
            font.bold: true
        }
        Rectangle {
            x: parent.width - 34
            y: (card.height - 34) / 2
            width: 34
            height: 34
            radius: 8
            border.width: 1
            border.color: area.containsMouse ? "#34d399" : "#d4d4d4"
            color: area.containsMouse ? "#d1fae5" : "#ffffff"
            Icon {
                x: 9
                y: 9
                width: 16
                height: 16
                name: card.icon
                color: "#059669"
            }
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: card.clicked()
    }
}
