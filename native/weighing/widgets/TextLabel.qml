import QtQuick

// Every text of the station: screen readers see it as a label with the text it shows.
Text {
    color: "#18181b"
    font.pixelSize: 16
    elide: Text.ElideRight
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
