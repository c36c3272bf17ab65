#include "native/weighing/toast_spot.h"

#include <QQuickItem>

#include <algorithm>
#include <array>
#include <vector>

namespace weighing {
namespace {

// The foot margin the toast keeps from the window's bottom edge, and its top margin.
constexpr qreal kFootMargin = 32;
constexpr qreal kTopMargin = 8;
constexpr qreal kStep = 4;
constexpr qreal kSideMargin = 16;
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

// What a toast must never cover (a control, a title), and what it rather leaves readable (any
// other text).
enum class Cover { never, rather_not, free };

Cover cover_of(const QQuickItem* item, qreal sink_area) {
    if (item->width() <= 0 || item->height() <= 0) return Cover::free;
    if (item->objectName().endsWith(u"Title")) return Cover::never;
    if (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
        return item->isEnabled() ? Cover::never : Cover::rather_not;
    if (item->inherits("QQuickMouseArea"))
        return item->isEnabled() && item->width() * item->height() < sink_area ? Cover::never
                                                                               : Cover::free;
    if (item->inherits("QQuickText") && !item->property("text").toString().isEmpty())
        return Cover::rather_not;
    return Cover::free;
}

void collect(const QQuickItem* item, qreal sink_area, ToastObstacles& out) {
    for (const QQuickItem* child : item->childItems()) {
        if (!child->isVisible() || child->opacity() == 0) continue;
        const Cover cover = cover_of(child, sink_area);
        if (cover != Cover::free) {
            const QRectF rect = in_sight(child);
            if (!rect.isEmpty())
                (cover == Cover::never ? out.never : out.rather_not).push_back(rect);
        }
        collect(child, sink_area, out);
    }
}

}  // namespace

ToastObstacles toast_obstacles(const QQuickItem* content, const QQuickItem* toast_site) {
    ToastObstacles out;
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

QPointF free_toast_place(const ToastObstacles& obstacles, const QSizeF& window, const QSizeF& size,
                         const ToastBand& band, bool dialog) {
    const auto left_at = [&](qreal left) {
        return std::clamp(left, 0.0, std::max(window.width() - size.width(), 0.0));
    };
    const qreal band_centre = band.left + band.width / 2;
    const qreal window_centre = window.width() / 2;
    // Centred first (on the window over a dialog), then against either edge of the band.
    const std::array<qreal, 4> lefts = {
        left_at((dialog ? window_centre : band_centre) - size.width() / 2),
        left_at((dialog ? band_centre : window_centre) - size.width() / 2),
        left_at(band.left + kSideMargin),
        left_at(band.left + band.width - kSideMargin - size.width())};
    const qreal foot = std::max(window.height() - kFootMargin - size.height(), 0.0);
    const auto meets = [&](const QList<QRectF>& list, const QRectF& rect) {
        return std::any_of(list.begin(), list.end(),
                           [&](const QRectF& o) { return o.intersects(rect); });
    };
    // A place that leaves every text readable, else one that covers at least no control and no
    // title; the foot of the band when there is neither.
    for (const bool texts_too : {true, false}) {
        for (qreal y = foot; y >= kTopMargin; y -= kStep) {
            for (const qreal x : lefts) {
                const QRectF rect(x, y, size.width(), size.height());
                if (meets(obstacles.never, rect)) continue;
                if (texts_too && meets(obstacles.rather_not, rect)) continue;
                return {x, y};
            }
        }
    }
    return {lefts[dialog ? 1 : 0], foot};
}

QPointF ToastSpot::place(QQuickItem* content, QQuickItem* toast_site, qreal width, qreal height,
                         qreal band_left, qreal band_width, bool dialog) {
    if (!content) return {};
    return free_toast_place(toast_obstacles(content, toast_site),
                            QSizeF(content->width(), content->height()), QSizeF(width, height),
                            ToastBand{band_left, band_width}, dialog);
}

}  // namespace weighing
