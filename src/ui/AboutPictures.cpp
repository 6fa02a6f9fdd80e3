/*
 * Draws the About window's pictures and the program's icon at run time with QPainter onto
 * transparent pixmaps. Helpers in the anonymous namespace each draw one shape at a given rectangle
 * and in given colours: signal arcs, a device box, a station, a stroked "N". The public functions
 * fill a background, place those shapes at fixed pixel coordinates and return the pixmap.
 * TPictureBox holds one such pixmap and paints it unscaled at its top-left corner.
 */
#include "AboutPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kBannerWidth = 327;
constexpr int kBannerHeight = 126;

// Every picture starts fully transparent, so the area outside the rounded background corners stays
// see-through.
QPixmap blank(int width, int height) {
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// Concentric arcs opening to the right, as drawn around an antenna.
void drawSignal(QPainter& painter, QPointF centre, int rings, qreal step, const QColor& colour, qreal width) {
    painter.setBrush(Qt::NoBrush);
    for (int ring = 1; ring <= rings; ++ring) {
        QColor faded = colour;
        // Each ring is 0.2 less opaque than the one inside it. Ring 1 is fully opaque, ring 4 is
        // at 0.4 and ring 5 is at 0.2. A sixth ring would reach 0 and could not be seen.
        faded.setAlphaF(1.0 - 0.2 * (ring - 1));
        painter.setPen(QPen(faded, width, Qt::SolidLine, Qt::RoundCap));
        // The radii grow by `step`: with step 14 and 4 rings they are 14, 28, 42 and 56.
        const qreal radius = step * ring;
        // Qt arc angles are in sixteenths of a degree, counted counter-clockwise from three
        // o'clock. Starting at -45° with a 90° span gives an arc from -45° to +45°, so it opens to
        // the right.
        painter.drawArc(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), -45 * 16,
                        90 * 16);
    }
}

// A small box with a stub antenna and three status lights.
void drawDevice(QPainter& painter, QRectF body, const QColor& shell, const QColor& trim) {
    painter.setPen(QPen(trim, 1.5));
    painter.setBrush(shell);
    painter.drawRoundedRect(body, 6, 6);
    // The antenna stands 12 px inside the right edge and rises 24 px above the top. With the
    // neutral banner's body (34, 58, 62 wide) its tip is at (84, 34), and that point is where the
    // signal arcs are centred.
    const QPointF antennaFoot(body.right() - 12, body.top());
    painter.setPen(QPen(trim, 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(antennaFoot, antennaFoot + QPointF(0, -24));
    const QColor lights[] = {QColor(0x4c, 0xaf, 0x50), QColor(0xff, 0xc1, 0x07), QColor(0x21, 0x96, 0xf3)};
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        painter.setBrush(lights[i]);
        // The three lights have centres 14, 28 and 42 px from the left edge and 12 px above the
        // bottom, each with a 4 px radius.
        painter.drawEllipse(QPointF(body.left() + 14 + i * 14, body.bottom() - 12), 4, 4);
    }
}

// A building with a mast: the receiving station.
void drawStation(QPainter& painter, QRectF base, const QColor& fill, const QColor& trim) {
    painter.setPen(QPen(trim, 1.5));
    painter.setBrush(fill);
    painter.drawRect(base);
    painter.setBrush(trim);
    // The windows form two rows of three 8 px squares on a 16 px pitch. With a 58 px base the last
    // column ends at 8 + 32 + 8 = 48 px, inside the wall.
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            painter.drawRect(QRectF(base.left() + 8 + col * 16, base.top() + 10 + row * 16, 8, 8));
    const QPointF mastFoot(base.center().x(), base.top());
    painter.setPen(QPen(trim, 2.5, Qt::SolidLine, Qt::RoundCap));
    // The mast is 30 px tall and centred on the roof. The two further lines brace it from 10 px to
    // either side of its foot, making an A-frame.
    painter.drawLine(mastFoot, mastFoot + QPointF(0, -30));
    painter.drawLine(mastFoot + QPointF(-10, 0), mastFoot + QPointF(0, -30));
    painter.drawLine(mastFoot + QPointF(10, 0), mastFoot + QPointF(0, -30));
}

// A bold "N" built from strokes, so it looks the same with every font.
void drawMonogram(QPainter& painter, QRectF box, const QColor& colour) {
    QPainterPath path;
    // Both bars are 24% of the box's width: a 56 px box gives strokes of 13.44 px.
    const qreal stroke = box.width() * 0.24;
    path.addRect(QRectF(box.left(), box.top(), stroke, box.height()));
    path.addRect(QRectF(box.right() - stroke, box.top(), stroke, box.height()));
    QPainterPath diagonal;
    diagonal.moveTo(box.left(), box.top());
    diagonal.lineTo(box.left() + stroke, box.top());
    diagonal.lineTo(box.right(), box.bottom());
    diagonal.lineTo(box.right() - stroke, box.bottom());
    diagonal.closeSubpath();
    // The diagonal runs from the top of the left bar to the bottom of the right bar. Uniting it
    // with the bars makes one outline, which is then filled as a single shape.
    path = path.united(diagonal);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(path);
}

} // namespace

namespace AboutPictures {

QPixmap NeutralBanner() {
    QPixmap pixmap = blank(kBannerWidth, kBannerHeight);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, kBannerHeight);
    sky.setColorAt(0, QColor(0xe8, 0xf1, 0xfa));
    sky.setColorAt(1, QColor(0xb9, 0xd3, 0xec));
    painter.setPen(Qt::NoPen);
    painter.setBrush(sky);
    painter.drawRoundedRect(QRectF(0.5, 0.5, kBannerWidth - 1, kBannerHeight - 1), 8, 8);

    // Ground line.
    painter.setPen(QPen(QColor(0x7f, 0x9c, 0xb8), 1.5));
    // The ground lies at y 104. That is where the device (58 + 46) and the station (58 + 46) end,
    // so both stand on it.
    painter.drawLine(QPointF(16, 104), QPointF(kBannerWidth - 16, 104));

    const QColor trim(0x2f, 0x4a, 0x66);
    drawDevice(painter, QRectF(34, 58, 62, 46), QColor(0xf7, 0xf9, 0xfb), trim);
    drawSignal(painter, QPointF(84, 34), 4, 14, QColor(0x2f, 0x6f, 0xae), 3);
    drawStation(painter, QRectF(232, 58, 58, 46), QColor(0xdd, 0xe6, 0xef), trim);

    // Dotted path of the message between them.
    painter.setPen(QPen(QColor(0x2f, 0x6f, 0xae), 2, Qt::DotLine, Qt::RoundCap));
    QPainterPath hop;
    // The dotted curve starts at x 150, beyond the outer arc (84 + 56 = 140), and ends near the
    // top of the station's mast at (261, 28).
    hop.moveTo(150, 40);
    hop.quadTo(190, 14, 240, 26);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(hop);
    return pixmap;
}

QPixmap ProductBanner() {
    QPixmap pixmap = blank(kBannerWidth, kBannerHeight);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);

    // Unlike the neutral banner's vertical sky, this gradient runs diagonally from the top-left to
    // the bottom-right corner.
    QLinearGradient back(0, 0, kBannerWidth, kBannerHeight);
    back.setColorAt(0, QColor(0x12, 0x3a, 0x5e));
    back.setColorAt(1, QColor(0x1f, 0x6f, 0x8b));
    painter.setPen(Qt::NoPen);
    painter.setBrush(back);
    painter.drawRoundedRect(QRectF(0.5, 0.5, kBannerWidth - 1, kBannerHeight - 1), 8, 8);

    drawMonogram(painter, QRectF(40, 28, 56, 70), QColor(0xff, 0xff, 0xff));
    // The arcs are centred at y 63, the vertical middle of the monogram (28 + 70 / 2). Their radii
    // are 16 to 80 px.
    drawSignal(painter, QPointF(108, 63), 5, 16, QColor(0x8f, 0xd8, 0xf0), 4);
    drawDevice(painter, QRectF(214, 56, 70, 48), QColor(0xec, 0xf4, 0xf8), QColor(0x0d, 0x2a, 0x44));
    return pixmap;
}

QPixmap SmallLogo() {
    QPixmap pixmap = blank(98, 24);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x12, 0x3a, 0x5e));
    painter.drawRoundedRect(QRectF(0.5, 0.5, 97, 23), 4, 4);
    drawMonogram(painter, QRectF(8, 4, 13, 16), Qt::white);
    // Signal strength bars.
    painter.setBrush(QColor(0x8f, 0xd8, 0xf0));
    for (int i = 0; i < 5; ++i) {
        // The five bars are 4, 7, 10, 13 and 16 px high. All stand on y 20 and start at x 34, 45,
        // 56, 67 and 78, so the last one ends at 85, inside the 98 px logo.
        const qreal height = 4 + i * 3;
        painter.drawRect(QRectF(34 + i * 11, 20 - height, 7, height));
    }
    return pixmap;
}

QPixmap AppIcon(int size) {
    QPixmap pixmap = blank(size, size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn on the 128-unit grid of the installed icon.
    painter.scale(size / 128.0, size / 128.0);

    QLinearGradient tile(0, 6, 0, 122);
    tile.setColorAt(0, QColor(0x2f, 0x6f, 0xb0));
    tile.setColorAt(1, QColor(0x17, 0x3c, 0x66));
    painter.setPen(Qt::NoPen);
    painter.setBrush(tile);
    painter.drawRoundedRect(QRectF(6, 6, 116, 116), 24, 24);

    // Signal arcs above the antenna.
    painter.setBrush(Qt::NoBrush);
    QColor arc(0x9f, 0xd3, 0xff);
    painter.setPen(QPen(arc, 6, Qt::SolidLine, Qt::RoundCap));
    // Both arcs are centred at (84, 38), with radii 16 and 28. A start of 0 and a span of 90°
    // draws the upper-right quarter of each circle.
    painter.drawArc(QRectF(68, 22, 32, 32), 0, 90 * 16);
    arc.setAlphaF(0.6);
    painter.setPen(QPen(arc, 6, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(QRectF(56, 10, 56, 56), 0, 90 * 16);

    // Antenna.
    painter.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
    // The antenna runs from just below the body's top edge (56) up to 34, and the knob at (78, 32)
    // caps it.
    painter.drawLine(QPointF(78, 58), QPointF(78, 34));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(78, 32), 5, 5);

    // The communicator with its display, light and terminal block.
    QLinearGradient body(0, 56, 0, 106);
    body.setColorAt(0, Qt::white);
    body.setColorAt(1, QColor(0xd9, 0xe3, 0xee));
    painter.setBrush(body);
    painter.drawRoundedRect(QRectF(24, 56, 70, 50), 8, 8);
    painter.setBrush(QColor(0x17, 0x3c, 0x66));
    painter.drawRoundedRect(QRectF(32, 64, 34, 14), 3, 3);
    painter.setBrush(QColor(0x3c, 0xc4, 0x6a));
    painter.drawEllipse(QPointF(80, 71), 5, 5);
    painter.setBrush(QColor(0x7d, 0x8f, 0xa3));
    // The five terminals start at x 32, 44, 56, 68 and 80. Each is 8 wide, so the last ends at 88,
    // inside the body's right edge at 94.
    for (int i = 0; i < 5; ++i)
        painter.drawRoundedRect(QRectF(32 + 12 * i, 88, 8, 10), 2, 2);

    // The cable to the computer.
    QPainterPath cable;
    // The cable leaves the body's right edge at y 92 and ends at (116, 104), inside the tile's
    // right edge at 122.
    cable.moveTo(94, 92);
    cable.cubicTo(106, 92, 108, 104, 116, 104);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(cable);
    return pixmap;
}

} // namespace AboutPictures

void TPictureBox::setPixmap(const QPixmap& pixmap) {
    m_pixmap = pixmap;
    // This only schedules a repaint. The widget is not resized to the pixmap, so its size must be
    // set by whoever places it.
    update();
}

void TPictureBox::paintEvent(QPaintEvent*) {
    // With no pixmap, nothing is painted and the widget's background shows.
    if (m_pixmap.isNull())
        return;
    QPainter painter(this);
    // The pixmap is drawn unscaled, so any part larger than the widget is clipped.
    painter.drawPixmap(0, 0, m_pixmap);
}
