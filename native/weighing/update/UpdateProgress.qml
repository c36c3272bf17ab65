import QtQuick
import Morvenkast.Weighing

// The download's percentage and its bar; the fill grows from the middle of the track.
Item {
    id: progress
    required property RootState root

    implicitHeight: 52

    TextLabel {
        id: caption
        objectName: "UpdateProgressText"
        width: progress.width
        horizontalAlignment: Text.AlignHCenter
        text: progress.root.update_progress + "%"
        color: progress.root.update_ready ? "#047857" : "#404040"
        font.pixelSize: 12
        font.weight: 750
    }
    Rectangle {
        id: track
        y: caption.height + 7
        width: progress.width
        height: 12
        radius: 6
        color: "#e5e5e5"
        clip: true
        Rectangle {
            objectName: "UpdateProgressFill"
            width: track.width * progress.root.update_progress / 100
            height: 12
            x: (track.width - width) / 2
            radius: 6
            color: "#10b981"
        }
    }
}
