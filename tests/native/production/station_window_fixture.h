#pragma once
// The real station window (its QML tells the root whether a dialog is open) over the runtime on
// a real back end, a real database and a loopback printer, for tests of what an operator sees
// and what is recorded meanwhile. The demo's product 1 prints by itself on a stable load.

#include "native/weighing/station_window.h"
#include "tests/native/support/backend_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTest>

namespace native_test {

class StationWindowFixture : public BackendFixture {
  protected:
    void SetUp() override {
        BackendFixture::SetUp();
        weigh_product_one_automatically();
    }
    void TearDown() override {
        if (window_) window_->close();
        BackendFixture::TearDown();
    }

    // Opens the window at 1366 x 768, framed, in the root's language as it stands.
    void open_window() {
        root.set_window_frameless(false);
        auto window = weighing::create_station_window(engine_, root);
        ASSERT_TRUE(window) << window.error().text;
        window_ = *window;
        window_->resize(1366, 768);
        root.apply_window_size(1366, 768, 1.0);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
        settle();
    }
    void settle() {
        QCoreApplication::processEvents();
        runtime.tick();
    }
    // The scale emptied for long enough that the next load may print by itself.
    void empty_scale() {
        ASSERT_TRUE(tick_until([&] {
            reading(0.0);
            return !runtime.auto_print.in_flight && !runtime.auto_print.printed_latch &&
                   !runtime.auto_print.error_latch;
        }));
    }

    QQmlApplicationEngine engine_;
    QQuickWindow* window_ = nullptr;
};

}  // namespace native_test
