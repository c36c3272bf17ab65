#pragma once
// The large print buttons (LargePrintButton.qml) draw themselves disabled through their
// `enabled_flag`; Qt Quick 6.4 reports every item enabled to the accessibility bus whatever it
// draws. This accessible interface reports such a button as the QML one does (a push button named
// by its caption, pressed through its Accessible.onPressAction) and disabled while it is drawn so.

#include <QAccessible>

namespace weighing {

// Installs the factory once; the buttons made after it are reported through it. Call after the
// window's QML engine has loaded Qt Quick, whose own factory it must come after.
void install_drawn_state_buttons();

}  // namespace weighing
