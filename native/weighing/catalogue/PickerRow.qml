import QtQuick
import Morvenkast.Weighing

// One product of a picker: name and details, the chosen product marked. The fixed-weight
// picker centres its texts between a weight icon and an empty cell; the product picker puts
// them at the start with a box icon at the end. A tap reports the row's index.
Rectangle {
    id: row
    required property int index
    required property var modelData
    property bool fixed: false
    property bool chosen: false
    property bool busy: false
    signal picked(int index)

    Accessible.role: Accessible.Button
    Accessible.ignored: ModalCover.covers(row)
    Accessible.name: modelData.name ?? ""
    Accessible.onPressAction: if (enabled && visible && !busy) picked(index)

    objectName: fixed ? "FixedPickerRow" : "ProductPickerRow"
    height: fixed ? 70 : 64
    radius: 14
    border.width: fixed && chosen ? 2 : 1
    border.color: chosen ? "#34d399" : "#d4d4d4"
    color: touch.pressed ? "#d1fae5" : touch.containsMouse ? "#ecfdf5" : "#fafafa"

    Icon {
        visible: row.fixed
        x: 15 + 10
        y: 24
        width: 22
        height: 22
        name: "weight"
        color: "#059669"
    }
    Column {
        x: row.fixed ? 15 + 42 + 12 : 16
        width: row.width - (row.fixed ? 138 : 64)
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3
        TextLabel {
            Accessible.ignored: true
            objectName: "name_text"
            width: parent.width
            horizontalAlignment: row.fixed ? Text.AlignHCenter : Text.AlignLeft
            text: row.modelData.name
            font.pixelSize: row.fixed ? 15 : 16
            font.weight: row.fixed ? 700 : 600
            color: "#171717"
        }
        TextLabel {
            objectName: "details_text"
            width: parent.width
            horizontalAlignment: row.fixed ? Text.AlignHCenter : Text.AlignLeft
            text: row.modelData.detail
            font.pixelSize: row.fixed ? 11 : 12
            color: "#737373"
        }
    }
    Icon {
        visible: !row.fixed
        x: row.width - 16 - 20
        y: 22
        width: 20
        height: 20
        name: "box"
        color: row.chosen ? "#059669" : "#a3a3a3"
    }
    MouseArea {
        id: touch
        objectName: "row_touch"
        anchors.fill: parent
        hoverEnabled: true
        enabled: !row.busy
        onClicked: row.picked(row.index)
    }
}
