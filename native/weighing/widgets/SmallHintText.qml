import QtQuick
import Morvenkast.Weighing

// The grey hint line under a row's caption; it wraps and is never cut short.
TextLabel {
    wrapMode: Text.WordWrap
    elide: Text.ElideNone
    color: "#737373"
    font.pixelSize: 12
}
