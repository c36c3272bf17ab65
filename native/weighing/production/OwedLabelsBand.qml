import QtQuick
import Morvenkast.Weighing

// The labels the station owes, on the working screens (weighing, fixed weight) while the station
// works: a red band along the foot of the content band, above a standing warning, naming the
// newest label that waits for the operator (what it is of, why, how many more wait) with the
// button that asks about printing it. It stays until that label is printed, declined or its
// question answered; the screens stand above it, as above the warning's band.
Rectangle {
    id: band
    required property QtObject root
    readonly property bool shown: root.owed_band_text !== ""
                                  && (root.current_page < 1 || root.current_page > 9
                                      || root.current_page === 5)
    readonly property real pad: 8
    readonly property real gap: 12
    readonly property real icon_width: 20
    readonly property string shown_detail: {
        const lines = []
        if (root.owed_band_detail !== "") lines.push(root.owed_band_detail)
        if (root.owed_band_waiting > 0)
            lines.push(root.owed_band_more_text.arg(root.owed_band_waiting))
        return lines.join("\n")
    }

    visible: shown
    height: shown ? Math.max(print.height, texts.height) + 2 * pad : 0
    color: "#b91c1c"

    CenteredIcon {
        objectName: "OwedBandIcon"
        x: band.gap + 4
        width: band.icon_width
        height: band.height
        source: "printer"
        color: "#ffffff"
    }
    Column {
        id: texts
        x: band.gap + 4 + band.icon_width + band.gap
        y: (band.height - height) / 2
        width: Math.max(print.x - band.gap - x, 0)
        spacing: 2
        TextLabel {
            objectName: "OwedBandText"
            width: parent.width
            text: band.root.owed_band_text
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: "#ffffff"
            wrapMode: Text.WordWrap
            elide: Text.ElideNone
        }
        TextLabel {
            objectName: "OwedBandDetail"
            visible: text !== ""
            width: parent.width
            text: band.shown_detail
            font.pixelSize: 12
            color: "#fef2f2"
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            elide: Text.ElideNone
        }
    }
    DialogButton {
        id: print
        objectName: "OwedBandPrint"
        x: band.width - band.gap - width
        y: (band.height - height) / 2
        width: Math.min(implicitWidth + 40, band.width / 3)
        height: 44
        text: band.root.owed_band_caption
        icon: "printer"
        normal_color: "#7f1d1d"
        hover_color: "#991b1b"
        pressed_color: "#450a0a"
        onClicked: band.root.owed_band_print()
    }
}
