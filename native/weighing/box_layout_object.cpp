#include "native/weighing/box_layout_object.h"

#include "native/weighing/box_layout.h"

#include <QFontMetricsF>

#include <algorithm>

namespace weighing {

BoxLayout::BoxLayout(QObject* parent) : QObject(parent) {
    connect(this, &BoxLayout::inputsChanged, this, &BoxLayout::solve);
}

QList<qreal> BoxLayout::text_widths(const QStringList& texts, const QFont& font) {
    const QFontMetricsF metrics(font);
    QList<qreal> widths;
    widths.reserve(texts.size());
    for (const QString& text : texts) widths.append(metrics.horizontalAdvance(text));
    return widths;
}

void BoxLayout::solve() {
    const qsizetype count =
        std::max({minimums_.size(), preferreds_.size(), maximums_.size(), stretches_.size()});
    std::vector<BoxCell> cells(static_cast<std::size_t>(count));
    for (qsizetype i = 0; i < count; ++i) {
        BoxCell& cell = cells[static_cast<std::size_t>(i)];
        cell.minimum = minimums_.value(i, cell_minimum_);
        cell.preferred = preferreds_.value(i, 0);
        cell.maximum = maximums_.value(i, kUnboundedLength);
        cell.stretch = stretches_.value(i, cell_stretch_);
    }
    const BoxSpacing spacing{spacing_, padding_, padding_};
    QList<qreal> positions, sizes;
    for (const BoxSpan& span : solve_box(cells, size_, spacing)) {
        positions.append(span.position);
        sizes.append(span.size);
    }
    positions_ = std::move(positions);
    sizes_ = std::move(sizes);
    minimum_size_ = box_minimum(cells, spacing);
    preferred_size_ = box_preferred(cells, spacing);
    Q_EMIT solved();
}

}  // namespace weighing
