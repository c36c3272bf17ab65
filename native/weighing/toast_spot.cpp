#include "native/weighing/toast_spot.h"

#include <QQuickItem>

#include <algorithm>

namespace weighing {
namespace {

// The foot margin the toast keeps from the window's bottom edge, and its top margin.
constexpr qreal kFootMargin = 32;
constexpr qreal kTopMargin = 8;
constexpr qreal kStep = 4;
// A layer at this z or above is a dialog whose backdrop takes the input beneath it.
constexpr qreal kFirstDialogLayer = 2;

QRectF scene_rect(const QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The part of `item` its clipping ancestors leave in sight.
QRectF in_sight(const QQuickItem* item) {
    QRectF rect = scene_rect(item);
    for (const QQuickItem* up = item->parentItem(); up && !rect.isEmpty(); up = up->parentItem())
        if (up->clip()) rect = rect.intersected(scene_rect(up));
    return rect;
}

bool is_obstacle(const QQuickItem* item, qreal sink_area) {
    if (item->width() <= 0 || item->height() <= 0) return false;
    if (item->objectName().endsWith(u"Title")) return true;
    if (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
        return item->isEnabled();
    if (item->inherits("QQuickMouseArea"))
        return item->isEnabled() && item->width() * item->height() < sink_area;
    return false;
}

void collect(const QQuickItem* item, qreal sink_area, QList<QRectF>& out) {
    for (const QQuickItem* child : item->childItems()) {
        if (!child->isVisible() || child->opacity() == 0) continue;
        if (is_obstacle(child, sink_area)) {
            const QRectF rect = in_sight(child);
            if (!rect.isEmpty()) out.push_back(rect);
        }
        collect(child, sink_area, out);
    }
}

}  // namespace

QList<QRectF> toast_obstacles(const QQuickItem* content, const QQuickItem* toast_site) {
    QList<QRectF> out;
    if (!content) return out;
    const qreal sink_area = content->width() * content->height() / 4;
    std::vector<const QQuickItem*> layers;
    qreal top_z = 0;
    for (const QQuickItem* layer : content->childItems()) {
        if (layer == toast_site || !layer->isVisible() || layer->childItems().isEmpty()) continue;
        top_z = std::max(top_z, layer->z());
        layers.push_back(layer);
    }
    for (const QQuickItem* layer : layers)
        if (layer->z() == top_z || top_z < kFirstDialogLayer) collect(layer, sink_area, out);
    return out;
}

QPointF free_toast_place(const QList<QRectF>& obstacles, const QSizeF& window, const QSizeF& size,
                         qreal band_centre, bool dialog) {
    const auto left_at = [&](qreal centre) {
        return std::clamp(centre - size.width() / 2, 0.0,
                          std::max(window.width() - size.width(), 0.0));
    };
    const qreal first = left_at(dialog ? window.width() / 2 : band_centre);
    const qreal second = left_at(dialog ? band_centre : window.width() / 2);
    const qreal foot = std::max(window.height() - kFootMargin - size.height(), 0.0);
    const auto free = [&](qreal x, qreal y) {
        const QRectF rect(x, y, size.width(), size.height());
        return std::none_of(obstacles.begin(), obstacles.end(),
                            [&](const QRectF& o) { return o.intersects(rect); });
    };
    for (qreal y = foot; y >= kTopMargin; y -= kStep) {
        if (free(first, y)) return {first, y};
        if (free(second, y)) return {second, y};
    }
    return {left_at(band_centre), foot};
}

QPointF ToastSpot::place(QQuickItem* content, QQuickItem* toast_site, qreal width, qreal height,
                         qreal band_centre, bool dialog) {
    if (!content) return {};
    return free_toast_place(toast_obstacles(content, toast_site),
                            QSizeF(content->width(), content->height()), QSizeF(width, height),
                            band_centre, dialog);
}

}  // namespace weighing
