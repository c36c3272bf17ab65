#pragma once
// Where the station's toast stands: the lowest place, centred on the content band (or on the
// window while a dialog is up), whose rectangle covers nothing the operator presses (a mouse
// area of a control, a text field) and no title, among the layers that take input now. A toast
// that finds no such place stands at the foot of the content band.

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QQuickItem>
#include <QRectF>
#include <QSizeF>

namespace weighing {

// What the toast must leave uncovered, in scene coordinates: the visible controls and titles of
// the layers under `content` (the window's content item) that take input, leaving out the
// toast's own site. A dialog's backdrop takes the input of every layer beneath it, so while
// one is up only the top layer counts; a mouse area over a quarter of the window or more is
// such a backdrop or a page's input sink, not a control.
QList<QRectF> toast_obstacles(const QQuickItem* content, const QQuickItem* toast_site);

// The first place of `size` (top-left, scene coordinates) that meets none of `obstacles`,
// searched from the window's foot upwards, each height first at `band_centre` and then at the
// window's centre (`dialog` swaps the two); the foot at `band_centre` when none is free.
QPointF free_toast_place(const QList<QRectF>& obstacles, const QSizeF& window, const QSizeF& size,
                         qreal band_centre, bool dialog);

class ToastSpot : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

  public:
    using QObject::QObject;

    Q_INVOKABLE static QPointF place(QQuickItem* content, QQuickItem* toast_site, qreal width,
                                     qreal height, qreal band_centre, bool dialog);
};

}  // namespace weighing
