import QtQuick
import Morvenkast.Weighing

// The update from a USB stick: the path of "native-latest.json" and the button that checks
// it. The typed path lives in the root, so it survives closing the panel.
Rectangle {
    id: panel
    required property RootState root

    implicitHeight: 132
    radius: 15
    color: "#fafafa"
    border.width: 1
    border.color: "#e5e5e5"

    TextField {
        objectName: "UsbUpdatePathField"
        x: 12
        y: 12
        width: panel.width - 24
        height: 48
        placeholder: panel.root.update_path_caption
        text: panel.root.update_usb_path
        onEdited: value => panel.root.update_usb_path = value
        onAccepted: value => panel.root.check_offline_package(value)
    }
    ActionButton {
        objectName: "UsbCheckFileButton"
        x: 12
        y: 12 + 48 + 8
        width: panel.width - 24
        height: 48
        caption: panel.root.update_check_file_caption
        enabled_flag: !panel.root.update_busy && panel.root.update_usb_path !== ""
        onClicked: panel.root.check_offline_package(panel.root.update_usb_path)
    }
}
