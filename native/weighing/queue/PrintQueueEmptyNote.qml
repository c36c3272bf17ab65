import QtQuick
import Morvenkast.Weighing

// The card shown instead of rows while the chosen group holds no job.
Rectangle {
    id: note
    objectName: "PrintQueueEmptyNote"
    required property RootState root

    height: 16 + title.height + 12 + badge.height + 16
    color: "#ffffff"
    radius: 14
    border.width: 1
    border.color: "#e5e5e5"

    TextLabel {
        id: title
        objectName: "PrintQueueEmptyTitle"
        x: 16
        y: 16
        width: note.width - 32
        wrapMode: Text.WordWrap
        elide: Text.ElideNone
        text: note.root.queue_group_empty_text
        color: "#262626"
        font.pixelSize: 16
        font.bold: true
    }
    StatusBadge {
        id: badge
        objectName: "PrintQueueEmptyAdvice"
        x: 16
        y: title.y + title.height + 12
        width: note.width - 32
        height: implicitHeight
        text: note.root.queue_group_empty_hint_text
    }
}
