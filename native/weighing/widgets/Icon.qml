import QtQuick
import Morvenkast.Weighing

// A monochrome pictogram in one colour. Screen readers see an image without a label.
Image {
    id: icon
    property string name: ""
    property color color: "#737373"
    // "#rrggbb" without the hash; the tint provider draws the picture in that colour.
    readonly property string rgb: color.toString().substring(color.toString().length - 6)

    sourceSize.width: Math.max(width, 1) * 2
    sourceSize.height: Math.max(height, 1) * 2
    source: name === "" ? "" : "image://tint/" + name + "/" + rgb
    fillMode: Image.PreserveAspectFit
    smooth: true
    Accessible.role: Accessible.Graphic
    Accessible.ignored: ModalCover.covers(icon)
    Accessible.name: ""
}
