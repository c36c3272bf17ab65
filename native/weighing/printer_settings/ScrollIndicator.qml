import QtQuick

// The vertical bar of a scroll area, shown only while its content is taller than the area.
Rectangle {
    required property Flickable area

    visible: area.contentHeight > area.height
    x: area.x + area.width - width
    y: area.y + area.visibleArea.yPosition * area.height
    width: 4
    height: area.visibleArea.heightRatio * area.height
    radius: 2
    color: "#a3a3a3"
}
