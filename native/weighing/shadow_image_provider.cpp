#include "native/weighing/shadow_image_provider.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <vector>

namespace weighing {

namespace {

constexpr int kMaxLength = 200;

// A box blur of `count` values, `stride` apart, from `in` into `out`.
void blur_line(const float* in, float* out, int count, int stride, int reach) {
    const float span = static_cast<float>(2 * reach + 1);
    for (int i = 0; i < count; ++i) {
        float sum = 0;
        for (int k = std::max(i - reach, 0); k <= std::min(i + reach, count - 1); ++k) {
            sum += in[static_cast<std::ptrdiff_t>(k) * stride];
        }
        out[static_cast<std::ptrdiff_t>(i) * stride] = sum / span;
    }
}

// One horizontal and one vertical box-blur pass over the alpha channel.
void box_blur(std::vector<float>& alpha, int width, int height, int reach) {
    if (reach <= 0) return;
    std::vector<float> rows(alpha.size());
    for (int y = 0; y < height; ++y) {
        const std::ptrdiff_t start = static_cast<std::ptrdiff_t>(y) * width;
        blur_line(alpha.data() + start, rows.data() + start, width, 1, reach);
    }
    for (int x = 0; x < width; ++x)
        blur_line(rows.data() + x, alpha.data() + x, height, width, reach);
}

}  // namespace

QImage render_shadow(int radius, int blur, QRgb argb) {
    radius = std::clamp(radius, 0, kMaxLength);
    blur = std::clamp(blur, 0, kMaxLength);
    // The core is inset by `blur` and reaches `blur` + `radius` past the corner arcs, so the
    // fade never reaches the image's centre, which a BorderImage stretches under the card.
    const int side = 2 * (radius + 2 * blur) + 2;
    QImage mask(side, side, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath core;
        core.addRoundedRect(QRectF(blur, blur, side - 2 * blur, side - 2 * blur), radius, radius);
        painter.fillPath(core, QColor(0, 0, 0, 255));
    }
    std::vector<float> alpha(static_cast<std::size_t>(side * side));
    for (int y = 0; y < side; ++y) {
        const uchar* line = mask.constScanLine(y);
        for (int x = 0; x < side; ++x) alpha[static_cast<std::size_t>(y * side + x)] = line[x];
    }
    // Three box passes come close to a Gaussian whose fade spans `blur` pixels on each side.
    for (int pass = 0; pass < 3; ++pass) box_blur(alpha, side, side, blur / 3);

    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    const double colour_alpha = qAlpha(argb) / 255.0;
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const double a = alpha[static_cast<std::size_t>(y * side + x)] / 255.0 * colour_alpha;
            line[x] = qPremultiply(
                qRgba(qRed(argb), qGreen(argb), qBlue(argb), static_cast<int>(a * 255.0 + 0.5)));
        }
    }
    return image;
}

ShadowImageProvider::ShadowImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage ShadowImageProvider::requestImage(const QString& id, QSize* size, const QSize&) {
    const QStringList parts = id.split(u'/');
    bool radius_ok = false, blur_ok = false, colour_ok = false;
    const int radius = parts.value(0).toInt(&radius_ok);
    const int blur = parts.value(1).toInt(&blur_ok);
    const QRgb argb = parts.value(2).toUInt(&colour_ok, 16);
    QImage image = parts.size() == 3 && radius_ok && blur_ok && colour_ok
                       ? render_shadow(radius, blur, argb)
                       : QImage();
    if (size) *size = image.size();
    return image;
}

}  // namespace weighing
