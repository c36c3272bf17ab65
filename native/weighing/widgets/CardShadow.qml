import QtQuick

// The soft shadow behind a card: a pre-blurred image stretched around the card's rectangle,
// spreading `blur` pixels on every side (no offset).
BorderImage {
    required property Item target
    property int radius: 28
    property int blur: 30
    property string argb: "80000000"

    x: target.x - blur
    y: target.y - blur
    width: target.width + 2 * blur
    height: target.height + 2 * blur
    border.left: radius + blur
    border.right: radius + blur
    border.top: radius + blur
    border.bottom: radius + blur
    source: "image://shadow/" + radius + "/" + blur + "/" + argb
    Accessible.ignored: true
}
