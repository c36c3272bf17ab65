import QtQuick
import Morvenkast.Weighing

// One operator of the login list: avatar, full name, code and what choosing them asks for.
// The operator who logged in last stands out. Deaf while a login runs.
Rectangle {
    id: row
    required property RootState root
    required property int index
    required property var entry

    readonly property bool last_operator: entry.current === true

    Accessible.role: Accessible.Button
    Accessible.ignored: ModalCover.covers(row)
    Accessible.name: entry.name
    Accessible.onPressAction: if (enabled && visible && touch.enabled) choose()

    function choose() {
        root.pin_error_text = ""
        root.select_operator(index)
    }
    height: root.short_window ? 64 : 76
    radius: 18
    border.width: last_operator ? 2 : 1
    border.color: last_operator ? "#34d399" : "#d4d4d4"
    color: touch.pressed ? "#d1fae5" : touch.containsMouse ? "#ecfdf5"
         : last_operator ? "#80ecfdf5" : "#fafafa"

    Rectangle {
        x: 18
        anchors.verticalCenter: parent.verticalCenter
        width: 46
        height: 46
        radius: 23
        color: row.last_operator ? "#d1fae5" : "#f5f5f5"
        Icon {
            x: 11
            y: 11
            width: 24
            height: 24
            name: "person"
            color: row.last_operator ? "#059669" : "#737373"
        }
    }
    Column {
        x: 18 + 46 + 14
        width: row.width - x - 18 - marker.width - 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3
        TextLabel {
            Accessible.ignored: true
            objectName: "OperatorRowName" + row.index
            width: parent.width
            text: row.entry.name
            color: "#171717"
            font.pixelSize: 17
            font.bold: true
        }
        TextLabel {
            width: parent.width
            text: row.entry.short_code !== "" ? row.root.login_code_text.arg(row.entry.short_code)
                                              : row.root.login_no_code_text
            color: "#737373"
            font.family: "Consolas"
            font.pixelSize: 12
        }
    }
    TextLabel {
        id: marker
        anchors.right: parent.right
        anchors.rightMargin: 18
        height: parent.height
        verticalAlignment: Text.AlignVCenter
        text: row.entry.has_pin ? row.root.login_pin_caption : row.root.login_enter_caption
        color: "#059669"
        font.pixelSize: 12
        font.bold: true
    }
    MouseArea {
        id: touch
        objectName: "OperatorRowTouch" + row.index
        anchors.fill: parent
        hoverEnabled: true
        enabled: !row.root.operator_login_busy
        onClicked: row.choose()
    }
}
