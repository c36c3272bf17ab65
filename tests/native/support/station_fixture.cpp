#include "tests/native/support/station_fixture.h"

#include "native/weighing/drawn_state_button.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlComponent>
#include <QTest>

namespace native_test {

RecordingRuntime::RecordingRuntime(weighing::RootState& root) {
    for (const char16_t* name : weighing::RootState::kCallbackNames) {
        const QString callback = QString::fromUtf16(name);
        root.install(callback, [calls = calls_, callback](const QVariantList& args) {
            calls->push_back({callback, args});
            return QVariant();
        });
    }
}

std::vector<QString> RecordingRuntime::names() const {
    std::vector<QString> out;
    for (const auto& call : *calls_) out.push_back(call.name);
    return out;
}

StationWindow::StationWindow(int width, int height)
    : own_engine_(std::make_unique<QQmlApplicationEngine>()) {
    load(*own_engine_, width, height);
}

StationWindow::StationWindow(QQmlApplicationEngine& engine, int width, int height) {
    load(engine, width, height);
}

void StationWindow::load(QQmlApplicationEngine& engine, int width, int height) {
    root_.set_window_frameless(false);
    auto window = weighing::create_station_window(engine, root_);
    if (!window) {
        ADD_FAILURE() << window.error().text;
        return;
    }
    window_ = *window;
    window_->resize(width, height);
    root_.apply_window_size(width, height, 1.0);
    window_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window_));
    settle();
}

// The engine owns the window, but a shared one would keep every window of a test until the test
// ends: the window goes with its root state. An engine drops a deleted window from its root
// objects, so one of its own deletes nothing twice.
StationWindow::~StationWindow() {
    delete window_;
}

WidgetGallery::WidgetGallery(const QByteArray& body, int width, int height) {
    weighing::register_qml_types();
    weighing::install_image_providers(engine_);
    engine_.addImportPath(QStringLiteral("qrc:/"));
    weighing::install_drawn_state_buttons(engine_);
    root_.apply_window_size(width, height, 1.0);
    QQmlComponent component(&engine_);
    component.setData(
        "import QtQuick\nimport Morvenkast.Weighing\n"
        "Window {\n  required property RootState root\n  visible: true\n" +
            body + "\n}\n",
        QUrl(QStringLiteral("qrc:/widget_gallery.qml")));
    owned_.reset(qobject_cast<QQuickWindow*>(component.createWithInitialProperties(
        {{QStringLiteral("root"), QVariant::fromValue(&root_)}})));
    if (!owned_) {
        ADD_FAILURE() << component.errorString().toStdString();
        return;
    }
    window_ = owned_.get();
    window_->resize(width, height);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window_));
    settle();
}

WidgetGallery::~WidgetGallery() {
    if (window_) window_->close();
}

namespace {

// The visual tree is what is on screen: loaded pages, dialogs and repeated rows included.
QQuickItem* find_item(QQuickItem* from, const QString& name) {
    if (from->objectName() == name) return from;
    for (QQuickItem* child : from->childItems()) {
        if (QQuickItem* found = find_item(child, name)) return found;
    }
    return nullptr;
}

}  // namespace

QQuickItem* WindowDriver::item(const QString& name) {
    if (!window_) return nullptr;
    settle();
    return find_item(window_->contentItem(), name);
}

void WindowDriver::settle() {
    // Loaders and bindings finish on the next event loop pass; two passes let a loaded item's
    // own children load as well.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

QPointF WindowDriver::centre(const QString& name) {
    QQuickItem* target = item(name);
    if (!target) {
        ADD_FAILURE() << "no item named " << name.toStdString();
        return {};
    }
    return target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
}

void WindowDriver::click_at(QPointF scene_point) {
    QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, scene_point.toPoint());
    settle();
}

void WindowDriver::click(const QString& name) {
    if (!item(name)) {
        ADD_FAILURE() << "no item named " << name.toStdString();
        return;
    }
    click_at(centre(name));
}

}  // namespace native_test
