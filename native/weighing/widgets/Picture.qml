import QtQuick
import Morvenkast.Weighing

// Every picture of the station: screen readers see it as an image.
Image {
    id: picture
    fillMode: Image.PreserveAspectFit
    Accessible.role: Accessible.Graphic
    Accessible.ignored: ModalCover.covers(picture)
    Accessible.name: ""
}
