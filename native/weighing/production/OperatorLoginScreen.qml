import QtQuick
import QtQuick.Controls
import Morvenkast.Weighing

// The full-window overlay on which the person at the station names themselves: the active
// operators, or, when the station knows none, the way to work without one; and the exit. It
// swallows every touch, so nothing beneath can be operated before someone is chosen.
ModalBackdrop {
    id: screen
    required property RootState root
    readonly property real pad: root.short_window ? 22 : 32
    readonly property real gap: root.short_window ? 10 : 16
    readonly property bool empty: root.operator_rows.length === 0
    readonly property bool has_error: root.pin_error_text !== ""

    color: "#faf5f5f5"

    CardShadow { target: card; radius: 32; blur: 32; offset_y: 10; argb: "35000000" }
    Rectangle {
        id: card
        // Screen readers announce a dialog and find its content inside it.
        Accessible.role: Accessible.Dialog
        Accessible.ignored: ModalCover.covers(card)
        objectName: "OperatorLoginCard"
        width: screen.root.operator_panel_width
        height: screen.root.operator_panel_height
        anchors.centerIn: parent
        radius: 32
        color: "#ffffff"
        border.width: 1
        border.color: "#e5e5e5"

        Item {
            id: header
            x: screen.pad
            y: screen.pad
            width: card.width - 2 * screen.pad
            height: 64
            Row {
                anchors.centerIn: parent
                spacing: 16
                Rectangle {
                    y: 3
                    width: 58
                    height: 58
                    radius: 18
                    color: "#ecfdf5"
                    border.width: 1
                    border.color: "#a7f3d0"
                    Icon { x: 14; y: 14; width: 30; height: 30; name: "person"; color: "#059669" }
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    width: Math.min(Math.max(title.implicitWidth, subtitle.implicitWidth),
                                    header.width - 58 - 16)
                    TextLabel {
                        id: title
                        objectName: "OperatorLoginTitle"
                        width: parent.width
                        text: screen.root.login_title_text
                        color: "#171717"
                        font.pixelSize: 28
                        font.bold: true
                    }
                    TextLabel {
                        id: subtitle
                        width: parent.width
                        text: screen.root.login_hint_text
                        color: "#737373"
                        font.pixelSize: 15
                    }
                }
            }
        }
        Rectangle {
            id: banner
            objectName: "OperatorLoginError"
            visible: screen.has_error
            x: screen.pad
            y: header.y + header.height + screen.gap
            width: header.width
            height: visible ? 52 : 0
            radius: 14
            color: "#fef2f2"
            border.width: 1
            border.color: "#fca5a5"
            TextLabel {
                objectName: "OperatorLoginErrorText"
                anchors.centerIn: parent
                text: screen.root.pin_error_text
                color: "#b91c1c"
                font.pixelSize: 15
            }
        }
        Flickable {
            id: list
            objectName: "OperatorList"
            x: screen.pad
            y: screen.has_error ? banner.y + banner.height + screen.gap : banner.y
            width: header.width
            height: Math.max(50, bottomRow.y - screen.gap - y)
            contentHeight: rows.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ListScrollBar { width: 14 }
            Column {
                id: rows
                width: list.width
                spacing: 10
                Rectangle {
                    objectName: "OperatorListEmptyNote"
                    visible: screen.empty
                    width: parent.width
                    height: visible ? 170 : 0
                    radius: 22
                    color: "#fafafa"
                    border.width: 1
                    border.color: "#e5e5e5"
                    Column {
                        anchors.centerIn: parent
                        width: parent.width
                        spacing: 12
                        CenteredIconBound {
                            width: parent.width
                            source: "person"
                            color: "#a3a3a3"
                            size: 44
                        }
                        TextLabel {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: screen.root.login_no_operators_text
                            color: "#404040"
                            font.pixelSize: 18
                            font.weight: Font.DemiBold
                        }
                        TextLabel {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: screen.root.login_no_lock_text
                            color: "#737373"
                            font.pixelSize: 14
                        }
                    }
                }
                Repeater {
                    model: screen.root.operator_rows
                    delegate: OperatorRow {
                        required property var modelData
                        root: screen.root
                        entry: modelData
                        width: rows.width
                    }
                }
            }
        }
        Item {
            id: bottomRow
            x: screen.pad
            y: card.height - screen.pad - height
            width: header.width
            height: 60 + (screen.empty ? 56 + screen.gap : 0)
            DialogButton {
                objectName: "ContinueWithoutOperatorButton"
                visible: screen.empty
                width: parent.width
                height: 56
                text: screen.root.login_without_operator_caption
                icon: "check_circle"
                normal_color: "#404040"
                hover_color: "#525252"
                pressed_color: "#262626"
                onClicked: screen.root.continue_without_operator()
            }
            DialogButton {
                objectName: "OperatorLoginExitButton"
                y: parent.height - height
                width: parent.width
                height: 60
                text: screen.root.exit_text
                icon: "exit"
                normal_color: "#dc2626"
                hover_color: "#ef4444"
                pressed_color: "#b91c1c"
                onClicked: screen.root.request_exit()
            }
        }
    }
}
