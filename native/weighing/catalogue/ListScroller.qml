import QtQuick

// A list that scrolls by dragging only, its offset kept in a root property: 0 at the top,
// negative further down, so a screen or dialog that is built again shows the same place.
// Scroll buttons move the same offset.
Flickable {
    id: list
    // The root offset this list follows and reports (0 or negative).
    property real offset: 0
    signal offset_moved(real offset)
    default property alias content: column.data
    property alias spacing: column.spacing
    // The lowest offset: the end of the content at the bottom of the view.
    readonly property real lowest_offset: Math.min(0, height - contentHeight)

    clip: true
    contentWidth: width
    contentHeight: Math.max(height, column.implicitHeight)
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.VerticalFlick
    onContentYChanged: if (Math.abs(-contentY - offset) > 0.01) list.offset_moved(-contentY)

    // A Binding element survives the list's own writes of contentY while it is dragged.
    Binding {
        target: list
        property: "contentY"
        value: -list.offset
    }
    Column {
        id: column
        width: list.width
    }
}
