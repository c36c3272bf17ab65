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

class StationWindow {
  public:
    // Loads the window at `width` x `height` and waits until it is exposed.
    explicit StationWindow(int width = 1366, int height = 768);
    ~StationWindow();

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

  private:
    weighing::RootState root_;
    QQmlApplicationEngine engine_;
    QQuickWindow* window_ = nullptr;
};

}  // namespace native_test
