/*
 * Draws the widgets' line icons as vector strokes at the size asked for, in one colour carried by
 * the image id. A request enters at requestImage, which splits the id into a picture name and six
 * hex digits, picks a square side and hands all three to render_icon. That looks the name up in
 * kPictures and calls the matching drawing function on a painter already scaled to the 24-unit
 * grid. The drawing functions set no pen or brush of their own, so colour, stroke and outline
 * style are decided in render_icon alone. Nothing is kept between requests.
 */
#include "native/weighing/tint_image_provider.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace weighing {

namespace {

// Side in pixels when the request names no usable size; it is exactly two pixels per grid unit.
constexpr int kDefaultSide = 48;
// Bounds the memory one request can take: 512 x 512 at four bytes a pixel is 1 MiB.
constexpr int kMaxSide = 512;

// Each picture is drawn on a 24-unit grid with a 2-unit round stroke.
using Drawing = void (*)(QPainter&);

void cross(QPainter& p) {
    p.drawLine(QPointF(6, 6), QPointF(18, 18));
    p.drawLine(QPointF(18, 6), QPointF(6, 18));
}
// The rail's own mark: a panel with a divider (the chevron is drawn by the rail's arrow).
void brand(QPainter& p) {
    p.drawRoundedRect(QRectF(3, 4, 18, 16), 2, 2);
    p.drawLine(QPointF(9, 4), QPointF(9, 20));
    p.drawPolyline(QPolygonF({QPointF(13, 9.5), QPointF(15.5, 12), QPointF(13, 14.5)}));
}
// The rail's toggles: a panel with its side bar and a chevron pointing where the rail goes.
void rail_frame(QPainter& p) {
    p.drawRoundedRect(QRectF(3, 4, 18, 16), 2, 2);
    p.drawLine(QPointF(9, 4), QPointF(9, 20));
}
void rail_expand(QPainter& p) {
    rail_frame(p);
    p.drawPolyline(QPolygonF({QPointF(13, 9), QPointF(16, 12), QPointF(13, 15)}));
}
void rail_collapse(QPainter& p) {
    rail_frame(p);
    // Mirrors rail_expand's chevron within the same 13 to 16 span, so the mark stays in place when
    // one toggle replaces the other.
    p.drawPolyline(QPolygonF({QPointF(16, 9), QPointF(13, 12), QPointF(16, 15)}));
}
void check(QPainter& p) {
    p.drawPolyline(QPolygonF({QPointF(5, 12), QPointF(9, 16), QPointF(19, 6)}));
}
void check_circle(QPainter& p) {
    // Radius 10 plus half of the 2-unit stroke reaches from 1 to 23, so the ring is not cut off at
    // the image's edge.
    p.drawEllipse(QPointF(12, 12), 10, 10);
    p.drawPolyline(QPolygonF({QPointF(8, 12.5), QPointF(11, 15.5), QPointF(16.5, 9)}));
}
void trash(QPainter& p) {
    p.drawLine(QPointF(3, 6), QPointF(21, 6));
    p.drawPolyline(QPolygonF({QPointF(9, 6), QPointF(9, 3.5), QPointF(15, 3.5), QPointF(15, 6)}));
    // The can is left open at the top because the lid line at y = 6 already closes it.
    p.drawPolyline(
        QPolygonF({QPointF(5.5, 6), QPointF(6.5, 20.5), QPointF(17.5, 20.5), QPointF(18.5, 6)}));
    p.drawLine(QPointF(10, 10.5), QPointF(10, 16.5));
    p.drawLine(QPointF(14, 10.5), QPointF(14, 16.5));
}
// Three list lines and a circular arrow: send the job again.
void list_repeat(QPainter& p) {
    p.drawLine(QPointF(3, 5), QPointF(15, 5));
    p.drawLine(QPointF(3, 10), QPointF(11, 10));
    p.drawLine(QPointF(3, 15), QPointF(8, 15));
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. This one
    // starts at the top, (16, 11), and runs by the left and bottom to the right, leaving the upper
    // right quarter open; the arrow head's tip sits on that starting point.
    p.drawArc(QRectF(11, 11, 10, 10), 90 * 16, 270 * 16);
    p.drawPolyline(QPolygonF({QPointF(14, 9.5), QPointF(16, 11), QPointF(14, 12.5)}));
}
// A long line over two short ones beside an undo arrow whose head sits at its upper left:
// go back to what was there before.
void restore(QPainter& p) {
    p.drawLine(QPointF(3, 5), QPointF(21, 5));
    p.drawLine(QPointF(3, 11), QPointF(9, 11));
    p.drawLine(QPointF(3, 17), QPointF(9, 17));
    // The negative span runs clockwise, from the upper left over the right side to the lower left.
    // The start lies at about (13.3, 11.3), which is the corner of the arrow head below, so moving
    // the arc means moving the head too.
    p.drawArc(QRectF(12, 10, 9, 9), 135 * 16, -270 * 16);
    p.drawPolyline(QPolygonF({QPointF(13.3, 8.8), QPointF(13.3, 11.3), QPointF(15.8, 11.3)}));
}
void alert(QPainter& p) {
    p.drawPolygon(QPolygonF({QPointF(12, 3), QPointF(22, 20.5), QPointF(2, 20.5)}));
    p.drawLine(QPointF(12, 9.5), QPointF(12, 14));
    // A point drawn with the round-capped pen comes out as a dot as wide as the stroke.
    p.drawPoint(QPointF(12, 17.5));
}
void chevron_left(QPainter& p) {
    p.drawPolyline(QPolygonF({QPointF(15, 5), QPointF(8, 12), QPointF(15, 19)}));
}
void chevron_right(QPainter& p) {
    p.drawPolyline(QPolygonF({QPointF(9, 5), QPointF(16, 12), QPointF(9, 19)}));
}
void chevron_up(QPainter& p) {
    p.drawPolyline(QPolygonF({QPointF(5, 15), QPointF(12, 8), QPointF(19, 15)}));
}
void chevron_down(QPainter& p) {
    p.drawPolyline(QPolygonF({QPointF(5, 9), QPointF(12, 16), QPointF(19, 9)}));
}
void calendar(QPainter& p) {
    p.drawRoundedRect(QRectF(3.5, 5, 17, 16), 2, 2);
    p.drawLine(QPointF(3.5, 10), QPointF(20.5, 10));
    p.drawLine(QPointF(8, 3), QPointF(8, 7));
    p.drawLine(QPointF(16, 3), QPointF(16, 7));
}

// A closed carton seen from above at an angle.
// A magnifier: a ring with a short handle towards the lower right.
// A kettlebell-shaped weight.

void keyboard(QPainter& p) {
    p.drawRoundedRect(QRectF(2.5, 6, 19, 12), 2, 2);
    for (double x : {6.5, 10.0, 13.5, 17.0}) p.drawPoint(QPointF(x, 10));
    p.drawLine(QPointF(8, 14.5), QPointF(16, 14.5));
}

// The weighing screen and the rail.
void search(QPainter& p) {
    p.drawEllipse(QPointF(10.5, 10.5), 6.5, 6.5);
    p.drawLine(QPointF(15.5, 15.5), QPointF(20.5, 20.5));
}
void printer(QPainter& p) {
    p.drawPolyline(QPolygonF({QPointF(6, 9), QPointF(6, 3), QPointF(18, 3), QPointF(18, 9)}));
    p.drawRoundedRect(QRectF(3, 9, 18, 8), 2, 2);
    p.drawRect(QRectF(7, 14, 10, 7));
}
void scales(QPainter& p) {
    p.drawLine(QPointF(12, 3), QPointF(12, 20));
    p.drawLine(QPointF(7, 20), QPointF(17, 20));
    p.drawLine(QPointF(4, 6), QPointF(20, 6));
    p.drawPolyline(QPolygonF({QPointF(2, 13), QPointF(4, 6), QPointF(6, 13)}));
    // Start and span of 180 degrees give the lower half of the ellipse, the bowl of a pan hanging
    // from the beam.
    p.drawArc(QRectF(2, 10, 4, 5), 180 * 16, 180 * 16);
    p.drawPolyline(QPolygonF({QPointF(18, 13), QPointF(20, 6), QPointF(22, 13)}));
    p.drawArc(QRectF(18, 10, 4, 5), 180 * 16, 180 * 16);
}
void repeat(QPainter& p) {
    // Two arcs of 150 degrees leave gaps of 30 degrees, and each arrow head has its corner on the
    // start of an arc: 30 degrees on this circle of radius 8 is about (18.9, 8), next to the
    // head's (19, 8).
    p.drawArc(QRectF(4, 4, 16, 16), 30 * 16, 150 * 16);
    p.drawArc(QRectF(4, 4, 16, 16), 210 * 16, 150 * 16);
    p.drawPolyline(QPolygonF({QPointF(19.5, 3.5), QPointF(19, 8), QPointF(14.5, 7.5)}));
    p.drawPolyline(QPolygonF({QPointF(4.5, 20.5), QPointF(5, 16), QPointF(9.5, 16.5)}));
}
void box(QPainter& p) {
    p.drawPolygon(QPolygonF({QPointF(12, 2.5), QPointF(20.5, 7), QPointF(20.5, 17),
                             QPointF(12, 21.5), QPointF(3.5, 17), QPointF(3.5, 7)}));
    // The three inner edges meet at (12, 11.5) and divide the hexagon into a lid and two sides.
    p.drawPolyline(QPolygonF({QPointF(3.5, 7), QPointF(12, 11.5), QPointF(20.5, 7)}));
    p.drawLine(QPointF(12, 11.5), QPointF(12, 21.5));
}
void layers(QPainter& p) {
    p.drawPolygon(QPolygonF({QPointF(12, 3), QPointF(21, 8), QPointF(12, 13), QPointF(3, 8)}));
    p.drawPolyline(QPolygonF({QPointF(3, 12.5), QPointF(12, 17.5), QPointF(21, 12.5)}));
    p.drawPolyline(QPolygonF({QPointF(3, 17), QPointF(12, 22), QPointF(21, 17)}));
}
void hash(QPainter& p) {
    p.drawLine(QPointF(4, 9), QPointF(20, 9));
    p.drawLine(QPointF(4, 15), QPointF(20, 15));
    p.drawLine(QPointF(10, 3), QPointF(8, 21));
    p.drawLine(QPointF(16, 3), QPointF(14, 21));
}
void person(QPainter& p) {
    p.drawEllipse(QPointF(12, 8), 4, 4);
    // Only the upper half of the ellipse is drawn, from y = 21 up to 14, so the rectangle may
    // extend below the grid to y = 28.
    p.drawArc(QRectF(4, 14, 16, 14), 0, 180 * 16);
}
void weight(QPainter& p) {
    p.drawEllipse(QPointF(12, 5.5), 2.5, 2.5);
    p.drawPolygon(
        QPolygonF({QPointF(6.5, 9), QPointF(17.5, 9), QPointF(20.5, 21), QPointF(3.5, 21)}));
}
void clipboard(QPainter& p) {
    p.drawRoundedRect(QRectF(5, 4, 14, 18), 2, 2);
    p.drawRect(QRectF(9, 2.5, 6, 3));
    for (double y : {10.0, 14.0, 18.0}) p.drawLine(QPointF(8.5, y), QPointF(15.5, y));
}
void station(QPainter& p) {
    p.drawRoundedRect(QRectF(3, 4, 18, 12), 2, 2);
    p.drawLine(QPointF(12, 16), QPointF(12, 20));
    p.drawLine(QPointF(8, 20), QPointF(16, 20));
}
void settings(QPainter& p) {
    p.drawEllipse(QPointF(12, 12), 3, 3);
    for (int tooth = 0; tooth < 6; ++tooth) {
        // Saving and restoring around each tooth makes every turn start from the unrotated grid;
        // otherwise the shifts and angles would add up from tooth to tooth.
        p.save();
        p.translate(12, 12);
        p.rotate(tooth * 60.0);
        // Runs outwards from the ring of radius 6.5 drawn after the loop, so each tooth stands on
        // it.
        p.drawLine(QPointF(0, -6.5), QPointF(0, -9.5));
        p.restore();
    }
    p.drawEllipse(QPointF(12, 12), 6.5, 6.5);
}
void exit(QPainter& p) {
    p.drawPolyline(
        QPolygonF({QPointF(10, 3.5), QPointF(4, 3.5), QPointF(4, 20.5), QPointF(10, 20.5)}));
    p.drawLine(QPointF(9, 12), QPointF(20.5, 12));
    p.drawPolyline(QPolygonF({QPointF(16.5, 8), QPointF(20.5, 12), QPointF(16.5, 16)}));
}
void package(QPainter& p) {
    // Builds on box, so a change to that outline changes this picture too and the strip across the
    // lid must be moved to match.
    box(p);
    p.drawLine(QPointF(7.5, 4.75), QPointF(16.5, 9.25));
}

// One row of the lookup table. A row that leaves out the stroke gets 2 grid units.
struct Picture {
    const char16_t* name;
    Drawing draw;
    double stroke = 2;  // the rail's toggles are drawn a little finer
};

// Ids refer to pictures by these names. The lookup scans from the start, so the rows need no
// sorting; a new picture needs a drawing function and a row here.
constexpr Picture kPictures[] = {
    {u"alert", alert},
    {u"box", box},
    {u"brand", brand},
    {u"calendar", calendar},
    {u"check", check},
    {u"check_circle", check_circle},
    {u"clipboard", clipboard},
    {u"chevron_down", chevron_down},
    {u"chevron_left", chevron_left},
    {u"chevron_right", chevron_right},
    {u"chevron_up", chevron_up},
    {u"clipboard", clipboard},
    {u"cross", cross},
    {u"exit", exit},
    {u"hash", hash},
    {u"keyboard", keyboard},
    {u"layers", layers},
    {u"list_repeat", list_repeat},
    {u"person", person},
    {u"printer", printer},
    {u"rail_collapse", rail_collapse, 1.8},
    {u"rail_expand", rail_expand, 1.8},
    {u"repeat", repeat},
    {u"restore", restore},
    {u"scales", scales},
    {u"search", search},
    {u"settings", settings},
    {u"station", station},
    {u"package", package},
    {u"trash", trash},
    {u"weight", weight},
};

}  // namespace

// Gives a null image for an unknown name, an invalid colour or a side that is not positive. It
// sets no upper limit on the side; requestImage does that for its own calls.
QImage render_icon(QStringView name, QColor colour, int side) {
    const auto found = std::find_if(std::begin(kPictures), std::end(kPictures),
                                    [name](const Picture& p) { return name == p.name; });
    if (found == std::end(kPictures) || !colour.isValid() || side <= 0) return {};
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and the strokes cover only some of them.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scales the pen along with the coordinates: at side 48 the factor is 2, so a 2-unit stroke is
    // 4 pixels wide and the cross runs from (12, 12) to (36, 36).
    painter.scale(side / 24.0, side / 24.0);
    painter.setPen(QPen(colour, found->stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Shapes stay outlines, so where they overlap, as the printer's body and its sheet do, both
    // edges show.
    painter.setBrush(Qt::NoBrush);
    found->draw(painter);
    return image;
}

TintImageProvider::TintImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

// Takes ids such as "check/ff8800". Any other number of parts, or a colour that does not parse,
// ends in a null image, which Qt Quick treats as a failed load.
QImage TintImageProvider::requestImage(const QString& id, QSize* size,
                                       const QSize& requested_size) {
    const QStringList parts = id.split(u'/');
    QImage image;
    // With exactly six digits the text can only be read as #RRGGBB; QColor also accepts other
    // lengths, where the digits would mean something else.
    if (parts.size() == 2 && parts[1].size() == 6) {
        const QColor colour = QColor::fromString(u'#' + parts[1]);
        // The pictures are square, so the longer side decides: 100 x 20 gives 100, 900 x 900 is
        // cut to 512, and an unset size falls back to 48.
        int side = std::max(requested_size.width(), requested_size.height());
        side = side > 0 ? std::min(side, kMaxSide) : kDefaultSide;
        image = render_icon(parts[0], colour, side);
    }
    // Reports the size really drawn, which may differ from the requested one; for a null image it
    // is 0 x 0.
    if (size) *size = image.size();
    return image;
}

}  // namespace weighing
