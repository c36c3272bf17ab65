pragma Singleton
import QtQuick

// Whether an item is out of the operator's reach: beneath an open modal dialog or the operator
// login (the window disables the layer, its top-level item, that such a dialog covers), or cut by
// the edge of the scrolling view that holds it. The shared widgets leave the accessible tree
// while so hidden, so a screen reader neither reads nor presses what the dialog hides, nor a row
// the list shows only in part (reported whole, its centre would lie on the control beside the
// list, or past the window); a form disabled while it is busy stays readable, as its layer stays
// enabled.
QtObject {
    function covers(item) {
        if (!item) return false
        let layer = item
        while (layer.parent && layer.parent.parent) layer = layer.parent
        return (layer !== item && !layer.enabled) || cut(item)
    }

    // Whether a scrolling view among the item's ancestors shows only part of it, or none. The
    // walk reads each ancestor's place, so a binding on it follows every scroll.
    function cut(item) {
        let x = 0
        let y = 0
        let node = item
        while (node.parent) {
            x += node.x
            y += node.y
            node = node.parent
            // A scrolling view shows its content within its bounds, whether it clips itself
            // or the card around it does.
            if (node.contentY !== undefined
                    && (x < -0.5 || y < -0.5 || x + item.width > node.width + 0.5
                        || y + item.height > node.height + 0.5))
                return true
        }
        return false
    }
}
