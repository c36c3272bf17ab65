#pragma once
// Where the station's toast stands: the lowest place, centred on the content band (on the window
// while a dialog is up) or against one of the band's edges, whose rectangle leaves every text of
// what is shown readable; where there is none, the lowest that at least covers nothing the
// operator presses (a mouse area of a control, a text field) and no title. Only the layers that
// take input now count. A toast that finds neither stands at the foot of the content band.

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QQuickItem>
#include <QRectF>
#include <QSizeF>

namespace weighing {

// What the toast must leave uncovered, in scene coordinates: the visible controls and titles
// (never covered) and the other texts (left readable where there is room) of the layers under
// `content` (the window's content item) that take input, leaving out the toast's own site. A
// dialog's backdrop takes the input of every layer beneath it, so while one is up only the top
// layer counts; a mouse area over a quarter of the window or more is such a backdrop or a page's
// input sink, not a control.
struct ToastObstacles {
    QList<QRectF> never;
    QList<QRectF> rather_not;
};
ToastObstacles toast_obstacles(const QQuickItem* content, const QQuickItem* toast_site);

// The content band beside the rail, in scene coordinates.
struct ToastBand {
    qreal left = 0;
    qreal width = 0;
};

// The place of `size` (top-left, scene coordinates) as the header above tells, searched from
// the window's foot upwards.
QPointF free_toast_place(const ToastObstacles& obstacles, const QSizeF& window, const QSizeF& size,
                         const ToastBand& band, bool dialog);

class ToastSpot : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;

    Q_INVOKABLE static QPointF place(QQuickItem* content, QQuickItem* toast_site, qreal width,
                                     qreal height, qreal band_left, qreal band_width, bool dialog);
};

}  // namespace weighing
