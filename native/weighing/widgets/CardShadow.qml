import QtQuick

// The soft shadow behind a card: a pre-blurred image stretched around the card's rectangle,
// spreading `blur` pixels on every side, moved down by `offset_y`.
BorderImage {
    required property Item target
    property int radius: 28
    property int blur: 30
    property string argb: "80000000"
    property real offset_y: 0

    x: target.x - blur
    y: target.y - blur + offset_y
    width: target.width + 2 * blur
    height: target.height + 2 * blur
    border.left: radius + 2 * blur
    border.right: radius + 2 * blur
    border.top: radius + 2 * blur
    border.bottom: radius + 2 * blur
    source: "image://shadow/" + radius + "/" + blur + "/" + argb
    Accessible.ignored: true
}
