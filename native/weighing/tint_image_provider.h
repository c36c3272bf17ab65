#pragma once
// Monochrome pictograms in any colour: "image://tint/<name>/<rrggbb>" draws the named picture
// in that colour on a transparent square (48 px unless a size is requested). The pictures are
// our own line drawings, painted with QPainter, so they need no image plug-in and draw under
// the software renderer. An unknown name or colour gives an empty image.

#include <QQuickImageProvider>

namespace weighing {

class TintImageProvider : public QQuickImageProvider {
  public:
    TintImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requested_size) override;
};

// The picture `name` in `colour`, `side` pixels square; null for an unknown name.
QImage render_icon(QStringView name, QColor colour, int side);

}  // namespace weighing
