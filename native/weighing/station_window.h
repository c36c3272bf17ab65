#pragma once
// Creates the station window from the compiled QML for a root state. The engine owns the
// window; the root state must outlive both.

#include "core/common/result.h"
#include "native/weighing/root_state.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>

namespace weighing {

// Makes the QML module's types known to the engine; called by create_station_window, and by
// tests that load single components.
void register_qml_types();

// Adds the image providers the widgets draw with ("image://shadow/...", "image://tint/..."); the
// engine owns them. Called by create_station_window, and by tests that load single components.
void install_image_providers(QQmlEngine& engine);

// The window, not yet shown. An engine may load several, one per call; each is a root object
// of the engine until deleted. Error: the QML errors joined by "; ".
common::Result<QQuickWindow*> create_station_window(QQmlApplicationEngine& engine, RootState& root);

// Shows the window full screen on its screen. A kiosk started without a window manager has
// nobody to honour the full-screen request, so the window also takes its screen's geometry
// itself, and again whenever that screen changes size or the window moves to another one.
void show_full_screen(QQuickWindow& window);

}  // namespace weighing
