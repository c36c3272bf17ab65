import QtQuick
import QtQuick.Controls

// The vertical scroll bar of a list or band: drawn only while the content is taller than the
// view and is being scrolled (the Basic style fades it in then), and only then read to a screen
// reader; otherwise it is an unnamed 10 px strip that shows nothing.
ScrollBar {
    policy: ScrollBar.AsNeeded
    Accessible.ignored: !(active && size < 1.0)
}
