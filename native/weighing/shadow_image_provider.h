#pragma once
// Drop shadows as pre-blurred images, so they draw under the software renderer as well (Qt 6.4
// has no effect that does). "image://shadow/<radius>/<blur>/<aarrggbb>" is a blurred rounded
// rectangle with `blur` pixels of fade around a core whose corners have `radius`; a
// BorderImage with borders of radius + 2 * blur stretches it to any card. Rendered once per id.

#include <QQuickImageProvider>

namespace weighing {

class ShadowImageProvider : public QQuickImageProvider {
  public:
    ShadowImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requested_size) override;
};

// The shadow image for those values: 2 * (radius + 2 * blur) + 2 pixels square. Radius and blur are
// kept within 0..200.
QImage render_shadow(int radius, int blur, QRgb argb);

}  // namespace weighing
