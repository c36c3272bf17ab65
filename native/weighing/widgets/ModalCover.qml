pragma Singleton
import QtQuick

// Whether an item lies beneath an open modal dialog or the operator login: the window disables
// the layer (its top-level item) that such a dialog covers. The shared widgets leave the
// accessible tree while covered, so a screen reader neither reads nor presses what the dialog
// hides; a form disabled while it is busy stays readable, as its layer stays enabled.
QtObject {
    function covers(item) {
        if (!item) return false
        let layer = item
        while (layer.parent && layer.parent.parent) layer = layer.parent
        return layer !== item && !layer.enabled
    }
}
