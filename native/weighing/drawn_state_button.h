#pragma once
// The shared push buttons (ActionButton, PillButton, the weighing screen's filled and outline
// actions, the large print buttons, keys...) draw themselves disabled through their
// `enabled_flag`; Qt Quick 6.4 reports every item enabled to the accessibility bus whatever it
// draws. This accessible interface reports such a button as the QML one does (a push button named
// by its caption, pressed through its Accessible.onPressAction) and disabled while it is drawn so.

#include <QAccessible>

class QQmlEngine;

namespace weighing {

// Installs the factory once; the buttons made after it are reported through it. Call before the
// window's QML is loaded: it loads Qt Quick into `engine` first, whose own factory it must come
// after.
void install_drawn_state_buttons(QQmlEngine& engine);

}  // namespace weighing
