import QtQuick
import Morvenkast.Weighing

// A framed status text: grey, green while `positive`, amber while `warning` (which wins).
Rectangle {
    id: badge
    property string text: ""
    property bool positive: false
    property bool warning: false

    implicitWidth: label.implicitWidth + 24
    implicitHeight: label.implicitHeight + 24
    radius: 10
    border.width: 1
    color: warning ? "#fffbeb" : positive ? "#ecfdf5" : "#f5f5f5"
    border.color: warning ? "#fcd34d" : positive ? "#a7f3d0" : "#e5e5e5"

    TextLabel {
        id: label
        objectName: badge.objectName ? badge.objectName + "Text" : ""
        x: 12
        y: 12
        width: badge.width - 24
        text: badge.text
        wrapMode: Text.WordWrap
        elide: Text.ElideNone
        font.pixelSize: 12
        color: badge.warning ? "#b45309" : badge.positive ? "#047857" : "#525252"
    }
}
