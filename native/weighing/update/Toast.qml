import QtQuick
import QtQuick.Layouts
import Morvenkast.Weighing

// The station's short notice: a green banner with the printer glyph and one line of text. It
// only shows; the runtime hides it.
Item {
    id: toast
    required property QtObject root

    // The 470/560 px dialog width of the frame's derived sizes; the site places the banner.
    width: root.compact_dialog_width
    height: 52

    CardShadow {
        target: banner
        radius: 16
        blur: 24
        offset_y: 8
        argb: "9910b981"
    }
    Rectangle {
        id: banner
        objectName: "ToastBanner"
        width: toast.width
        height: 52
        radius: 16
        color: "#059669"
        RowLayout {
            anchors.centerIn: parent
            height: parent.height
            spacing: 8
            CenteredIcon {
                objectName: "ToastIcon"
                Layout.preferredWidth: 20
                Layout.fillHeight: true
                source: "printer"
                color: "#ffffff"
            }
            TextLabel {
                objectName: "ToastText"
                Layout.fillHeight: true
                text: toast.root.toast_text
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: "#ffffff"
                wrapMode: Text.NoWrap
                elide: Text.ElideNone
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
}
