import QtQuick

// The dimmed layer under every modal dialog. It takes every press, touch and wheel turn, so
// nothing beneath an open dialog can be operated, and a tap on it does not close the dialog.
Rectangle {
    color: "#80000000"
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        preventStealing: true
        onWheel: wheel => wheel.accepted = true
    }
    // Touch reaches items as touch before it is turned into mouse presses, so the touch
    // points are taken here as well.
    MultiPointTouchArea {
        anchors.fill: parent
        mouseEnabled: false
    }
}
