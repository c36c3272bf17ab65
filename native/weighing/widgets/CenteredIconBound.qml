import QtQuick
import Morvenkast.Weighing

// An icon in a column: as high as the icon, centred in the width the parent gives it.
Item {
    property string source: ""
    property color color: "#737373"
    property real size: 20

    height: size
    Icon {
        x: (parent.width - width) / 2
        width: parent.size
        height: parent.size
        name: parent.source
        color: parent.color
    }
}
