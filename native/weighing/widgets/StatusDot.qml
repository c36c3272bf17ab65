import QtQuick

// A small filled circle whose colour tells a state, at the left of its box and centred in its
// height. Not accessible: the text beside it says the same.
Item {
    property color color: "#10b981"
    property real size: 8

    width: size
    Rectangle {
        y: (parent.height - height) / 2
        width: parent.size
        height: parent.size
        radius: parent.size / 2
        color: parent.color
    }
}
