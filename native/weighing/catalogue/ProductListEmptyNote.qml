import QtQuick
import Morvenkast.Weighing

// In place of the rows when the catalogue answer holds none: loading or nothing found.
Rectangle {
    id: note
    required property RootState root
    height: 176
    radius: 14
    color: "#fafafa"

    Column {
        width: note.width
        anchors.verticalCenter: parent.verticalCenter
        spacing: 9
        CenteredIconBound {
            width: note.width
            size: 40
            source: "box"
            color: "#a3a3a3"
        }
        TextLabel {
            objectName: note.objectName + "Text"
            width: note.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            elide: Text.ElideNone
            font.pixelSize: 15
            font.weight: 650
            color: "#525252"
            text: note.root.catalog_busy ? note.root.catalog_loading_text
                                         : note.root.catalog_empty_text
        }
    }
}
