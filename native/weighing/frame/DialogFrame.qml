import QtQuick
import Morvenkast.Weighing

// A modal dialog: the backdrop that swallows input, and a centred panel for the content.
ModalBackdrop {
    id: dialog
    required property RootState root
    property real panel_width: root.dialog_width
    default property alias content: panel.data

    Rectangle {
        id: panel
        // Screen readers announce a dialog and find its content inside it.
        Accessible.role: Accessible.Dialog
        Accessible.ignored: ModalCover.covers(panel)
        objectName: dialog.objectName + "Panel"
        anchors.centerIn: parent
        width: dialog.panel_width
        height: Math.min(dialog.root.dialog_max_height, childrenRect.height + 48)
        radius: 16
        color: "#ffffff"
    }
}
