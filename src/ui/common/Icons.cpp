/*
 * Draws every icon in code on a 16-unit grid, so Qt can render it at whatever size it asks for.
 * Each function in Icons hands a drawing lambda to painted(), which wraps it in a
 * PaintedIconEngine. The engine centres a square as large as the smaller side of the target,
 * scales the grid into it and dims disabled icons. The helpers house, windows, arrow and tray draw
 * the shapes that several icons share, in the file's fixed palette.
 */
#include "ui/common/Icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace {

// Every picture is drawn on a 16 x 16 grid and scaled to the size asked for.
using Drawing = std::function<void(QPainter &)>;

// The fixed palette; the pictures use only these colours, whatever the widget's palette or theme.
const QColor Ink(0x37, 0x47, 0x4F);
const QColor Blue(0x1E, 0x6F, 0xC8);
const QColor LightBlue(0xBB, 0xDE, 0xFB);
const QColor Green(0x2E, 0x7D, 0x32);
const QColor Red(0xC6, 0x28, 0x28);
const QColor Amber(0xF9, 0xA8, 0x25);
const QColor Paper(0xFA, 0xFA, 0xFA);

// Keeps one drawing function and replays it for every size, mode and state Qt requests, so no
// bitmaps are stored.
class PaintedIconEngine : public QIconEngine
{
public:
    explicit PaintedIconEngine(Drawing drawing) : m_drawing(std::move(drawing)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // For a 32 x 24 rect, side is 24, the origin moves 4 to the right and the scale is 1.5, so
        // the 16-unit grid fills a centred 24 x 24 square.
        const qreal side = qMin(rect.width(), rect.height());
        painter->translate(rect.x() + (rect.width() - side) / 2,
                           rect.y() + (rect.height() - side) / 2);
        painter->scale(side / 16.0, side / 16.0);
        // Only the Disabled mode looks different; the state argument is ignored, so on and off
        // look the same.
        if (mode == QIcon::Disabled)
            painter->setOpacity(0.35);
        m_drawing(*painter);
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        // A transparent fill, so that the areas the drawing leaves empty show what lies behind the
        // icon.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    // A clone copies the drawing function, so every copy of the icon draws the same picture.
    QIconEngine *clone() const override { return new PaintedIconEngine(m_drawing); }

private:
    Drawing m_drawing;
};

QIcon painted(Drawing drawing)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new PaintedIconEngine(std::move(drawing)));
}

QPen pen(const QColor &color, qreal width = 1.0)
{
    // Round caps and joins keep short strokes and path corners smooth when the icon is scaled up.
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void windows(QPainter &p, qreal left, qreal top, int columns, int rows, qreal step)
{
    p.setPen(Qt::NoPen);
    p.setBrush(LightBlue);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            p.drawRect(QRectF(left + c * step, top + r * step, step / 2, step / 2));
}

// The roof is a triangle 3 units tall that overhangs the wall by 0.5 on each side. The wall always
// ends at 14.5; with top 5 it runs from 8 to 14.5, which is 6.5 tall.
void house(QPainter &p, qreal x, qreal width, qreal top, const QColor &roof)
{
    QPainterPath roofPath;
    roofPath.moveTo(x - 0.5, top + 3);
    roofPath.lineTo(x + width / 2, top);
    roofPath.lineTo(x + width + 0.5, top + 3);
    roofPath.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(roof);
    p.drawPath(roofPath);
    p.setBrush(Paper);
    p.setPen(pen(Ink, 0.8));
    p.drawRect(QRectF(x, top + 3, width, 14.5 - top - 3));
}

// The shaft is at x = 8 between 1.5 and 10. The head's two strokes start 3.5 back from the tip, at
// x 4.5 and 11.5; pointing down, the tip is at 10 and the head lines start at 6.5.
void arrow(QPainter &p, bool pointingDown, const QColor &color)
{
    p.setPen(pen(color, 2.0));
    const qreal from = pointingDown ? 1.5 : 10.0;
    const qreal to = pointingDown ? 10.0 : 1.5;
    p.drawLine(QPointF(8, from), QPointF(8, to));
    const qreal head = pointingDown ? to - 3.5 : to + 3.5;
    p.drawLine(QPointF(4.5, head), QPointF(8, to));
    p.drawLine(QPointF(11.5, head), QPointF(8, to));
}

// An open U shape from y 10 down to 14.5, with no brush, so the arrow drawn after it shows
// through.
void tray(QPainter &p)
{
    p.setPen(pen(Ink, 1.5));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(2, 10);
    path.lineTo(2, 14.5);
    path.lineTo(14, 14.5);
    path.lineTo(14, 10);
    p.drawPath(path);
}

} // namespace

namespace Icons {

// Any kind other than 0 or 1 gets the indoor phone picture, not only 2.
QIcon node(int kind)
{
    switch (kind) {
    case 0: // a community: houses side by side
        return painted([](QPainter &p) {
            house(p, 1, 6, 5, Green);
            house(p, 8.5, 6.5, 2, Blue);
            windows(p, 10, 6.5, 2, 3, 2.6);
        });
    case 1: // a block: one tall building with its door station at the door
        return painted([](QPainter &p) {
            p.setPen(pen(Ink, 0.8));
            p.setBrush(Paper);
            p.drawRect(QRectF(3, 1, 10, 14));
            windows(p, 4.5, 2.5, 3, 4, 2.7);
            p.setPen(Qt::NoPen);
            p.setBrush(Blue);
            p.drawRect(QRectF(6.5, 12, 3, 3));
        });
    default: // an indoor phone: handset beside a small screen
        return painted([](QPainter &p) {
            p.setPen(pen(Ink, 0.8));
            p.setBrush(Paper);
            p.drawRoundedRect(QRectF(2, 1.5, 12, 13), 2, 2);
            p.setBrush(Blue);
            p.setPen(Qt::NoPen);
            p.drawRoundedRect(QRectF(3.5, 3, 3.5, 10), 1.5, 1.5);
            p.setBrush(LightBlue);
            p.drawRect(QRectF(8.5, 3.5, 4, 3.5));
            p.setBrush(Ink);
            // Two rows of three dots, 1.4 apart, form a small keypad under the screen.
            for (int i = 0; i < 3; ++i)
                p.drawEllipse(QRectF(8.6 + i * 1.4, 9, 1, 1));
            for (int i = 0; i < 3; ++i)
                p.drawEllipse(QRectF(8.6 + i * 1.4, 11, 1, 1));
        });
    }
}

QIcon card()
{
    return painted([](QPainter &p) {
        p.setPen(pen(Ink, 0.8));
        p.setBrush(Amber);
        p.drawRoundedRect(QRectF(1, 3.5, 14, 9), 1.5, 1.5);
        p.setPen(Qt::NoPen);
        p.setBrush(Paper);
        p.drawRect(QRectF(3, 6, 4, 3));
        p.setBrush(Ink);
        p.drawRect(QRectF(8.5, 6, 5, 1));
        p.drawRect(QRectF(8.5, 8.5, 3.5, 1));
    });
}

// Any value other than 1 or 2 shows the clock.
QIcon transferState(int image)
{
    switch (image) {
    case 1: // failed: a red disc with a cross
        return painted([](QPainter &p) {
            p.setPen(Qt::NoPen);
            p.setBrush(Red);
            p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
            p.setPen(pen(Paper, 1.8));
            p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
            p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
        });
    case 2: // succeeded: a green disc with a tick
        return painted([](QPainter &p) {
            p.setPen(Qt::NoPen);
            p.setBrush(Green);
            p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
            p.setPen(pen(Paper, 1.8));
            // The brush must be cleared here, because the green brush left over from the disc
            // would otherwise fill the area the tick path encloses.
            p.setBrush(Qt::NoBrush);
            QPainterPath tick;
            tick.moveTo(4.8, 8.3);
            tick.lineTo(7.2, 10.7);
            tick.lineTo(11.4, 5.6);
            p.drawPath(tick);
        });
    default: // in progress: a clock face
        return painted([](QPainter &p) {
            p.setPen(pen(Blue, 1.2));
            p.setBrush(Paper);
            p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
            p.setPen(pen(Ink, 1.3));
            p.drawLine(QPointF(8, 8), QPointF(8, 4.2));
            p.drawLine(QPointF(8, 8), QPointF(10.8, 9.6));
        });
    }
}

QIcon edit()
{
    return painted([](QPainter &p) {
        p.setPen(pen(Ink, 0.8));
        p.setBrush(Amber);
        QPainterPath pencil;
        pencil.moveTo(11, 1.5);
        pencil.lineTo(14.5, 5);
        pencil.lineTo(5.5, 14);
        pencil.lineTo(1.5, 14.5);
        pencil.lineTo(2, 10.5);
        pencil.closeSubpath();
        p.drawPath(pencil);
        // This line crosses the pencil near its tip and sets the point apart from the body.
        p.drawLine(QPointF(2.2, 10.6), QPointF(5.4, 13.8));
    });
}

QIcon save()
{
    return painted([](QPainter &p) {
        p.setPen(pen(Ink, 0.8));
        p.setBrush(Blue);
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
        p.setBrush(Paper);
        p.drawRect(QRectF(4, 1.5, 8, 5));
        // Two paper rectangles on the blue square: one at the top edge and a larger one at the
        // bottom.
        p.drawRect(QRectF(3.5, 9, 9, 5.5));
    });
}

QIcon remove()
{
    return painted([](QPainter &p) {
        p.setPen(pen(Ink, 1.0));
        p.setBrush(Paper);
        p.drawRect(QRectF(4, 5, 8, 9.5));
        p.drawLine(QPointF(2.5, 4), QPointF(13.5, 4));
        p.drawRect(QRectF(6.5, 2, 3, 2));
        p.setPen(pen(Red, 1.0));
        // Three red strokes on the body of the bin.
        for (qreal x : {6.5, 8.0, 9.5})
            p.drawLine(QPointF(x, 7), QPointF(x, 12.5));
    });
}

QIcon down()
{
    return painted([](QPainter &p) {
        // down and read share the tray and differ only in the arrow's direction and colour.
        tray(p);
        arrow(p, true, Blue);
    });
}

QIcon read()
{
    return painted([](QPainter &p) {
        tray(p);
        arrow(p, false, Green);
    });
}

QIcon verify()
{
    return painted([](QPainter &p) {
        // A list held against a tick: the door station compared with the directory.
        p.setPen(pen(Ink, 0.8));
        p.setBrush(Paper);
        p.drawRoundedRect(QRectF(2, 1.5, 10, 13), 1.5, 1.5);
        p.setPen(pen(Ink, 0.9));
        for (qreal y : {4.5, 7.0, 9.5})
            p.drawLine(QPointF(4, y), QPointF(10, y));
        p.setPen(pen(Green, 2.0));
        p.drawLine(QPointF(7.5, 11), QPointF(10, 13.5));
        p.drawLine(QPointF(10, 13.5), QPointF(15, 7.5));
    });
}

QIcon clear()
{
    return painted([](QPainter &p) {
        p.setPen(pen(Ink, 0.8));
        p.setBrush(Paper);
        p.drawRoundedRect(QRectF(2, 2, 12, 12), 2, 2);
        p.setPen(pen(Red, 2.0));
        p.drawLine(QPointF(5, 5), QPointF(11, 11));
        p.drawLine(QPointF(11, 5), QPointF(5, 11));
    });
}

QIcon exit()
{
    return painted([](QPainter &p) {
        p.setPen(pen(Ink, 1.2));
        p.setBrush(Paper);
        p.drawRect(QRectF(2, 1.5, 7.5, 13));
        p.setPen(pen(Red, 1.8));
        p.drawLine(QPointF(6.5, 8), QPointF(14.5, 8));
        p.drawLine(QPointF(11.5, 5), QPointF(14.5, 8));
        p.drawLine(QPointF(11.5, 11), QPointF(14.5, 8));
    });
}

QIcon application()
{
    // The application's icon is the same picture as the block node's.
    return node(1);
}

} // namespace Icons
