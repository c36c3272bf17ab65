#include "native/weighing/drawn_state_button.h"

#include <QAccessibleObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace weighing {

namespace {

// The Accessible attached object of `item`: a child the QML engine made for it.
QObject* accessible_attached(QQuickItem* item) {
    for (QObject* child : item->children())
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0)
            return child;
    return nullptr;
}

// Whether nothing of `item` is drawn for its place: outside its window, or wholly clipped away by
// a list or band it scrolls in.
bool drawn_nowhere(const QQuickItem* item) {
    QRectF drawn = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    drawn &= QRectF(0, 0, item->window()->width(), item->window()->height());
    for (const QQuickItem* up = item->parentItem(); up && !drawn.isEmpty(); up = up->parentItem())
        if (up->clip()) drawn &= up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
    return drawn.isEmpty();
}

class DrawnStateButton final : public QAccessibleObject, public QAccessibleActionInterface {
  public:
    explicit DrawnStateButton(QQuickItem* item) : QAccessibleObject(item) {}

    QWindow* window() const override { return item() ? item()->window() : nullptr; }
    QAccessibleInterface* parent() const override {
        if (!item()) return nullptr;
        for (QQuickItem* up = item()->parentItem(); up; up = up->parentItem())
            if (QAccessibleInterface* found = QAccessible::queryAccessibleInterface(up))
                return found;
        return QAccessible::queryAccessibleInterface(item()->window());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override {
        QObject* attached = item() ? accessible_attached(item()) : nullptr;
        if (kind == QAccessible::Name && attached) return attached->property("name").toString();
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State state;
        QQuickItem* shown = item();
        if (!shown || !shown->window() || !shown->window()->isVisible() || !shown->isVisible() ||
            qFuzzyIsNull(shown->opacity()))
            state.invisible = true;
        else if (drawn_nowhere(shown))
            state.offscreen = true;
        state.disabled = !shown || !shown->isEnabled() || !shown->property("enabled_flag").toBool();
        return state;
    }
    QRect rect() const override {
        QQuickItem* shown = item();
        if (!shown || !shown->window()) return {};
        const QRectF scene = shown->mapRectToScene(QRectF(0, 0, shown->width(), shown->height()));
        const QPoint corner = shown->window()->mapToGlobal(scene.topLeft().toPoint());
        return {corner, scene.size().toSize()};
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return QAccessibleObject::interface_cast(type);
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        QObject* attached = item() ? accessible_attached(item()) : nullptr;
        // The button's own handler decides, as for the QML interface.
        if (name == pressAction() && attached) QMetaObject::invokeMethod(attached, "pressAction");
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

  private:
    QQuickItem* item() const { return qobject_cast<QQuickItem*>(object()); }
};

QAccessibleInterface* drawn_state_buttons(const QString& class_name, QObject* object) {
    auto* item = qobject_cast<QQuickItem*>(object);
    // Asked once per class of the object's hierarchy, most derived first: only that one answers.
    if (!item || class_name != QLatin1StringView(object->metaObject()->className()) ||
        object->metaObject()->indexOfProperty("enabled_flag") < 0)
        return nullptr;
    // Every shared push button, and nothing else, draws its state through `enabled_flag`. The
    // interface is asked for while the item's Accessible is being made, before its role is set.
    if (!accessible_attached(item)) return nullptr;
    return new DrawnStateButton(item);
}

}  // namespace

void install_drawn_state_buttons(QQmlEngine& engine) {
    static const bool installed = [&engine] {
        // Qt Quick installs its own factory once its module is imported and a window made; the
        // factory installed last is asked first, so this one comes after it. It must also come
        // before the station's items are made: an item's interface is made, and kept, as soon
        // as the item is created while a screen reader listens.
        QQmlComponent quick(&engine);
        quick.setData("import QtQuick\nWindow {}", QUrl());
        delete quick.create();
        QAccessible::installFactory(drawn_state_buttons);
        return true;
    }();
    (void)installed;
}

}  // namespace weighing
