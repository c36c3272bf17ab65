import QtQuick
import Morvenkast.Weighing

// The frame of a page hosted above the weighing screen: it covers the content band and shows
// the page title. The page's own content arrives with that page's work.
Rectangle {
    id: page
    required property RootState root
    property string title: ""

    color: "#fafafa"

    // A page takes the input of the area it covers, so the weighing screen below is inert.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }
    TextLabel {
        objectName: page.objectName + "Title"
        x: page.root.content_padding
        y: page.root.content_padding
        width: parent.width - 2 * page.root.content_padding
        text: page.title
        font.pixelSize: 28
        font.bold: true
    }
}
