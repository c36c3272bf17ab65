import QtQuick
import Morvenkast.Weighing

// An icon in a row: as wide as the icon, centred in the height the parent gives it.
Item {
    property string source: ""
    property color color: "#737373"
    property real size: 20

    width: size
    Icon {
        y: (parent.height - height) / 2
        width: parent.size
        height: parent.size
        name: parent.source
        color: parent.color
    }
}
