import QtQuick
import Morvenkast.Weighing

// One day of the date picker's grid. The runtime decided every flag of its row; the cell only
// chooses its look and hands the row's date back on a tap.
Rectangle {
    id: cell
    property bool compact: false
    // The CalendarDay row: date, day, in_month, selected, today; empty past the list's end.
    property var day: ({})
    signal clicked

    Accessible.role: Accessible.Button
    Accessible.ignored: ModalCover.covers(cell)
    Accessible.name: cell.day.date ?? ""
    Accessible.onPressAction: if (enabled && visible && area.enabled) cell.clicked()

    readonly property bool selected: day.selected === true
    readonly property bool today: day.today === true

    radius: compact ? 10 : 12
    border.width: selected ? 0 : (today ? 2 : 1)
    border.color: today ? "#10b981" : "#e5e5e5"
    color: selected ? "#059669" : area.pressed ? "#a7f3d0" : area.containsMouse ? "#ecfdf5"
                                                                                : "#ffffff"

    TextLabel {
        objectName: cell.objectName ? cell.objectName + "Caption" : ""
        anchors.centerIn: parent
        text: cell.day.day ?? ""
        elide: Text.ElideNone
        color: cell.selected ? "#ffffff" : cell.day.in_month === true ? "#171717" : "#a3a3a3"
        font.pixelSize: cell.compact ? 14 : 16
        font.weight: cell.selected || cell.today ? 750 : 550
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        // A cell past the list's end holds no date to pick.
        enabled: (cell.day.date ?? "") !== ""
        onClicked: cell.clicked()
    }
}
