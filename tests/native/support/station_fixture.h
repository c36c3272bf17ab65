#pragma once
// The real station window in-process: the compiled QML on a real root state, shown on the
// offscreen platform, with a runtime fake that records every root callback the window fires.
// Items are found by objectName and clicked at their centre.

#include "native/weighing/root_state.h"
#include "native/weighing/station_window.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>
#include <vector>

namespace native_test {

struct RecordedCall {
    QString name;
    QVariantList args;
};

// Installs a recorder on every root callback; the window's own logic runs nowhere.
class RecordingRuntime {
  public:
    explicit RecordingRuntime(weighing::RootState& root);
    const std::vector<RecordedCall>& calls() const { return *calls_; }
    std::vector<QString> names() const;
    void clear() { calls_->clear(); }

  private:
    std::shared_ptr<std::vector<RecordedCall>> calls_ =
        std::make_shared<std::vector<RecordedCall>>();
};

// A real root state and the window shown on it: finds items by objectName and clicks them at
// their centre.
class WindowDriver {
  public:
    weighing::RootState& root() { return root_; }
    QQuickWindow& window() { return *window_; }

    // The item of that objectName, or null.
    QQuickItem* item(const QString& name);
    // Brings pending bindings, loaders and the scene up to date.
    void settle();
    // Presses and releases the left button at the item's centre (a test failure when missing).
    void click(const QString& name);
    void click_at(QPointF scene_point);
    QPointF centre(const QString& name);

  protected:
    // Declared first, so it outlives the engines of the derived fixtures.
    weighing::RootState root_;
    QQuickWindow* window_ = nullptr;
};

class StationWindow : public WindowDriver {
  public:
    // Loads the window at `width` x `height` into an engine of its own and waits until it is
    // exposed.
    explicit StationWindow(int width = 1366, int height = 768);
    // The same into `engine`, which a test shares between the windows it makes one after another:
    // the station's QML is then compiled once for all of them. The window starts from its own
    // fresh root state as in an engine of its own, since the engine holds no state of a window
    // (no context properties; its singletons are functions only) and the window is deleted with
    // this object. `engine` must outlive it.
    StationWindow(QQmlApplicationEngine& engine, int width, int height);
    ~StationWindow();

  private:
    void load(QQmlApplicationEngine& engine, int width, int height);

    // Null when the window is loaded into an engine the test shares.
    std::unique_ptr<QQmlApplicationEngine> own_engine_;
};

// Single widgets on a real root state: `body` is QML placed inside a window whose `root` is the
// root state, with the module imported. The window is `width` x `height`, and the root's size
// classes follow it.
class WidgetGallery : public WindowDriver {
  public:
    WidgetGallery(const QByteArray& body, int width, int height);
    ~WidgetGallery();

  private:
    QQmlEngine engine_;
    std::unique_ptr<QQuickWindow> owned_;
};

}  // namespace native_test
