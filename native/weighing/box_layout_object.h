#pragma once
// The box-layout solver for QML: a row or column binds its cells' minimums, preferred sizes,
// maximums and stretch factors, and each cell binds its place to `positions[i]` and `sizes[i]`.
// Missing entries count as `cell_minimum` (minimum), `cell_stretch` (stretch), 0 (preferred) and
// unbounded (maximum). Solved again whenever an input changes.

#include <QtQml/qqmlregistration.h>
#include <QFont>
#include <QList>
#include <QObject>
#include <QStringList>

namespace weighing {

class BoxLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal size MEMBER size_ NOTIFY inputsChanged)
    Q_PROPERTY(qreal spacing MEMBER spacing_ NOTIFY inputsChanged)
    Q_PROPERTY(qreal padding MEMBER padding_ NOTIFY inputsChanged)
    Q_PROPERTY(qreal cell_minimum MEMBER cell_minimum_ NOTIFY inputsChanged)
    Q_PROPERTY(qreal cell_stretch MEMBER cell_stretch_ NOTIFY inputsChanged)
    Q_PROPERTY(QList<qreal> minimums MEMBER minimums_ NOTIFY inputsChanged)
    Q_PROPERTY(QList<qreal> preferreds MEMBER preferreds_ NOTIFY inputsChanged)
    Q_PROPERTY(QList<qreal> maximums MEMBER maximums_ NOTIFY inputsChanged)
    Q_PROPERTY(QList<qreal> stretches MEMBER stretches_ NOTIFY inputsChanged)
    Q_PROPERTY(QList<qreal> positions READ positions NOTIFY solved)
    Q_PROPERTY(QList<qreal> sizes READ sizes NOTIFY solved)
    Q_PROPERTY(qreal minimum_size READ minimum_size NOTIFY solved)
    Q_PROPERTY(qreal preferred_size READ preferred_size NOTIFY solved)

  public:
    explicit BoxLayout(QObject* parent = nullptr);

    QList<qreal> positions() const { return positions_; }
    QList<qreal> sizes() const { return sizes_; }
    qreal minimum_size() const { return minimum_size_; }
    qreal preferred_size() const { return preferred_size_; }

    // The natural one-line widths of `texts` in `font`, for cells that start at their caption.
    Q_INVOKABLE static QList<qreal> text_widths(const QStringList& texts, const QFont& font);

  signals:
    void inputsChanged();
    void solved();

  private:
    void solve();

    qreal size_ = 0;
    qreal spacing_ = 0;
    qreal padding_ = 0;
    qreal cell_minimum_ = 0;
    qreal cell_stretch_ = 0;
    QList<qreal> minimums_, preferreds_, maximums_, stretches_;
    QList<qreal> positions_, sizes_;
    qreal minimum_size_ = 0;
    qreal preferred_size_ = 0;
};

}  // namespace weighing
