import QtQuick
import Morvenkast.Weighing

// Every text of the station: screen readers see it as a label with the text it shows.
Text {
    id: label
    color: "#18181b"
    font.pixelSize: 16
    elide: Text.ElideRight
    Accessible.role: Accessible.StaticText
    Accessible.ignored: ModalCover.covers(label)
    Accessible.name: text
}
