import QtQuick
import Morvenkast.Weighing

// What the offered version brings.
Rectangle {
    id: notes
    required property RootState root

    implicitHeight: Math.max(notes.root.short_window ? 82 : 108, column.implicitHeight + 28)
    radius: 15
    color: "#fafafa"
    border.width: 1
    border.color: "#e5e5e5"

    Column {
        id: column
        x: 14
        y: 14
        width: notes.width - 28
        spacing: 6
        TextLabel {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideNone
            text: notes.root.update_whats_new_caption
            color: "#737373"
            font.pixelSize: 10
            font.weight: 800
            font.letterSpacing: 0.8
        }
        TextLabel {
            objectName: "UpdateReleaseNotesText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            maximumLineCount: 6
            text: notes.root.update_release_notes
            color: "#404040"
            font.pixelSize: 12
        }
    }
}
