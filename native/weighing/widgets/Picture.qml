import QtQuick

// Every picture of the station: screen readers see it as an image.
Image {
    fillMode: Image.PreserveAspectFit
    Accessible.role: Accessible.Graphic
    Accessible.name: ""
}
