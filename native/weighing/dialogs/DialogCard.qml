import QtQuick
import Morvenkast.Weighing

// The frame of the keypad and confirmation dialogs: a dark backdrop that swallows input and a
// white card centred in the window. The content is placed in the card.
ModalBackdrop {
    id: dialog
    property real card_width: 470
    property real card_height: 560
    property real card_radius: 32
    property int card_border: 0
    property color card_border_color: "#e5e5e5"
    property bool card_shadow: false
    default property alias content: card.data
    readonly property Item card: card

    color: "#cc000000"

    CardShadow {
        visible: dialog.card_shadow
        target: card
        radius: card.radius
    }
    Rectangle {
        id: card
        // Screen readers announce a dialog and find its content inside it.
        Accessible.role: Accessible.Dialog
        Accessible.ignored: ModalCover.covers(card)
        objectName: dialog.objectName ? dialog.objectName + "Card" : ""
        width: dialog.card_width
        height: dialog.card_height
        x: (dialog.width - width) / 2
        y: (dialog.height - height) / 2
        color: "#ffffff"
        radius: dialog.card_radius
        border.width: dialog.card_border
        border.color: dialog.card_border_color
    }
}
