import QtQuick
import Morvenkast.Weighing

// A titled section of the product card: a light rounded panel with its rows 12 px inside.
Rectangle {
    id: panel
    property string title: ""
    property string title_name: objectName + "Title"
    default property alias rows: column.data

    height: column.implicitHeight + 24
    radius: 16
    color: "#fafafa"
    border.width: 1
    border.color: "#e5e5e5"

    Column {
        id: column
        x: 12
        y: 12
        width: panel.width - 24
        spacing: 6
        TextLabel {
            objectName: panel.title_name
            visible: panel.title !== ""
            width: parent.width
            height: 22
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 11
            font.weight: 700
            font.letterSpacing: 0.6
            color: "#525252"
            text: panel.title
        }
    }
}
