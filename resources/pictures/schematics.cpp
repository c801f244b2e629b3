// Relay wiring schematics and alarm-type pictures. Each schematic shows, on the left, what
// makes the relay act (the measured quantity against its set points, the phase order, the
// power triangle or the remote and digital-input commands) and, on the right, the device's
// relay contact with its two terminals wired to a load and its supply. The alarm pictures
// show how the contact follows the alarm condition over time.
#include "resources/pictures/schematics.h"

#include <QFont>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <functional>

namespace {

// Shared palette for every picture; kRedLight is the fill behind spans where a relay acts, and
// kPanel is the device body.
const QColor kInk(0x2c, 0x3e, 0x50);
const QColor kMuted(0x8a, 0x96, 0xa3);
const QColor kBlue(0x1f, 0x6f, 0xb2);
const QColor kRed(0xd9, 0x30, 0x25);
const QColor kRedLight(0xfd, 0xe3, 0xe0);
const QColor kPanel(0xee, 0xf1, 0xf5);

// Sizes are given in pixels rather than points, so text keeps the same size on the image whatever
// resolution Qt assumes.
QFont font(int px, bool bold = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

// Blank white sheet of the schematic size from the header. Every coordinate below is absolute and
// assumes this sheet: the left half (up to about x 188) holds the sketch and the right half the
// device and its wiring.
QImage sheet()
{
    QImage img(kSchematicWidth, kSchematicHeight, QImage::Format_ARGB32);
    img.fill(Qt::white);
    return img;
}

// Called once on each new painter so that both shapes and text are antialiased.
void begin(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
}

// Title line: the function's name and its symbols.
void title(QPainter &p, const QString &name, const QString &symbols)
{
    // The symbols start 10 px after the name's advance width, measured with the same bold 15 px
    // font the name is drawn in; measuring with another font would make them overlap or drift. The
    // rule sits at y 36.5 so that a 1 px pen covers one pixel row instead of blurring over two.
    p.setPen(kBlue.darker(130));
    p.setFont(font(15, true));
    p.drawText(QPointF(14, 26), name);
    const int w = QFontMetrics(font(15, true)).horizontalAdvance(name);
    p.setPen(kMuted.darker(120));
    p.setFont(font(13));
    p.drawText(QPointF(14 + w + 10, 26), symbols);
    p.setPen(QPen(QColor(0xd3, 0xd9, 0xe0), 1));
    p.drawLine(QPointF(10, 36.5), QPointF(350, 36.5));
}

void text(QPainter &p, const QPointF &at, const QString &s, int px = 12, const QColor &c = kInk,
          bool bold = false)
{
    // Pen and font are set on every call and left set afterwards; `at` is the text baseline, not
    // its top.
    p.setPen(c);
    p.setFont(font(px, bold));
    p.drawText(at, s);
}

void arrowHead(QPainter &p, const QPointF &tip, double angleDeg, const QColor &c, double size = 7)
{
    // Filled triangle whose tip is at `tip`, pointing along angleDeg in screen terms (y down): 0
    // points right, -90 up. Example: tip (229,144), angle 0, size 8 gives back (221,144) and n
    // (0,3.6), so the corners are (221,147.6) and (221,140.4). The pen is left off and the brush
    // cleared.
    const double a = qDegreesToRadians(angleDeg);
    const QPointF back(tip.x() - size * std::cos(a), tip.y() - size * std::sin(a));
    const QPointF n(-std::sin(a) * size * 0.45, std::cos(a) * size * 0.45);
    QPainterPath path;
    path.moveTo(tip);
    path.lineTo(back + n);
    path.lineTo(back - n);
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(path);
    p.setBrush(Qt::NoBrush);
}

void terminal(QPainter &p, const QPointF &c)
{
    // White-filled circle, so it must be drawn after the wires it joins: it hides their ends under
    // a clean ring.
    p.setPen(QPen(kInk, 1.6));
    p.setBrush(Qt::white);
    p.drawEllipse(c, 5, 5);
    p.setBrush(Qt::NoBrush);
}

// The device's relay: one contact between two terminals, wired to a lamp (the load) and
// its supply. Returns the middle of the moving blade, where what drives it arrives.
QPointF relayWiring(QPainter &p)
{
    // Device body.
    p.setPen(QPen(kMuted, 1.4));
    p.setBrush(kPanel);
    // The body spans x 204 to 268, so both terminals sit on its right edge.
    p.drawRoundedRect(QRectF(204, 50, 64, 172), 6, 6);
    p.setBrush(Qt::NoBrush);
    p.setPen(kMuted.darker(140));
    p.setFont(font(11, true));
    p.drawText(QRectF(204, 54, 64, 16), Qt::AlignCenter, QStringLiteral("TVK"));
    p.setFont(font(11));
    p.drawText(QRectF(204, 198, 64, 16), Qt::AlignCenter, QStringLiteral("R1 / R2"));

    // t1 is the NO terminal and t2 the common C, as labelled at the end.
    const QPointF t1(268, 100), t2(268, 176);
    const double cx = 238;
    // Inside: the fixed contact on top, the blade hinged below, drawn open.
    p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Fixed contact: in from t1, down to a short bar at y 122. The blade, hinged at (238,160),
    // stops at (224,128), short of the bar, so the contact reads as open.
    p.drawPolyline(QPolygonF{t1, QPointF(cx, t1.y()), QPointF(cx, 122)});
    p.drawLine(QPointF(cx - 6, 122), QPointF(cx + 2, 122));
    p.drawPolyline(QPolygonF{t2, QPointF(cx, t2.y()), QPointF(cx, 160)});
    p.setPen(QPen(kBlue, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(cx, 160), QPointF(cx - 14, 128));
    p.setBrush(kInk);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(cx, 160), 2.6, 2.6);
    p.setBrush(Qt::NoBrush);

    // Outside: terminal - lamp - supply - terminal.
    const double x = 326;
    // The wires stop exactly on the circles: lamp centre 124 radius 11 spans 113 to 135, supply
    // centre 160 radius 11 spans 149 to 171.
    p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF{t1, QPointF(x, t1.y()), QPointF(x, 113)});
    p.drawLine(QPointF(x, 135), QPointF(x, 149));
    p.drawPolyline(QPolygonF{QPointF(x, 171), QPointF(x, t2.y()), t2});
    // Lamp.
    p.setPen(QPen(kInk, 1.8));
    p.setBrush(QColor(0xff, 0xf4, 0xcc));
    p.drawEllipse(QPointF(x, 124), 11, 11);
    // 11/√2 ≈ 7.78 puts the ends of the lamp's cross on its circle at 45°.
    const double d = 11 / std::sqrt(2.0);
    p.drawLine(QPointF(x - d, 124 - d), QPointF(x + d, 124 + d));
    p.drawLine(QPointF(x - d, 124 + d), QPointF(x + d, 124 - d));
    // Supply.
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(x, 160), 11, 11);
    p.setBrush(Qt::NoBrush);
    // One full wave across 12 px inside the supply circle.
    QPainterPath wave;
    wave.moveTo(x - 6, 160);
    wave.cubicTo(x - 3, 153, x - 1, 153, x, 160);
    wave.cubicTo(x + 1, 167, x + 3, 167, x + 6, 160);
    p.drawPath(wave);

    terminal(p, t1);
    terminal(p, t2);
    text(p, QPointF(278, 94), QStringLiteral("NO"), 10, kMuted.darker(140), true);
    text(p, QPointF(278, 192), QStringLiteral("C"), 10, kMuted.darker(140), true);
    // Middle of the blade from (238,160) to (224,128): (231,144).
    return QPointF(cx - 7, 144);
}

// What drives the contact: an arrow from the left half into the device.
void drives(QPainter &p, const QPointF &blade)
{
    // With the blade at (231,144) the dashed line runs from x 188 to 225 and the arrow tip lands
    // at 229, its 8 px head covering the line's end.
    p.setPen(QPen(kBlue, 1.6, Qt::DashLine, Qt::RoundCap));
    p.drawLine(QPointF(188, blade.y()), QPointF(blade.x() - 6, blade.y()));
    arrowHead(p, QPointF(blade.x() - 2, blade.y()), 0, kBlue, 8);
}

void axes(QPainter &p, const QPointF &origin, double right, double top, const QString &y)
{
    // Arrow tips sit 4 px past the axis ends so the heads overhang the lines instead of hiding
    // them.
    p.setPen(QPen(kInk, 1.4));
    p.drawLine(origin, QPointF(right, origin.y()));
    p.drawLine(origin, QPointF(origin.x(), top));
    arrowHead(p, QPointF(right + 4, origin.y()), 0, kInk, 7);
    arrowHead(p, QPointF(origin.x(), top - 4), -90, kInk, 7);
    text(p, QPointF(origin.x() - 16, top + 8), y, 13, kInk, true);
    text(p, QPointF(right - 4, origin.y() + 16), QStringLiteral("t"), 12, kInk, true);
}

// A measured quantity over time against an upper and a lower set point: the relay acts
// while the value is beyond either (shaded, trace in red).
void setPointPlot(QPainter &p, const QString &y, const QString &high, const QString &low)
{
    // value(x) is one full sine period across x 32 to 172, centred at y 134 with amplitude 60, so
    // it spans y 74 to 194. Screen y grows downward: hi (90) is the upper line and lo (178) the
    // lower, so a value acts when v < hi or v > lo. Example: x 67 is a quarter period, value 74,
    // above the upper line, so that column is shaded and the trace there is red.
    const QPointF o(32, 214);
    const double right = 172, top = 50, hi = 90, lo = 178;
    const auto value = [&](double x) {
        const double a = (x - o.x()) / (right - o.x()) * 2 * M_PI;
        return 134 - 60 * std::sin(a);
    };
    const auto acts = [&](double v) { return v < hi || v > lo; };
    // Shaded time spans where the relay acts.
    p.setPen(Qt::NoPen);
    p.setBrush(kRedLight);
    // One shaded column per pixel, tested at its centre; the 1.02 width lets neighbouring columns
    // overlap so antialiasing leaves no hairline seams.
    for (double x = o.x(); x < right; x += 1)
        if (acts(value(x + 0.5)))
            p.drawRect(QRectF(x, top + 4, 1.02, o.y() - top - 4));
    p.setBrush(Qt::NoBrush);
    // Set points.
    p.setPen(QPen(kRed.darker(110), 1.3, Qt::DashLine));
    p.drawLine(QPointF(o.x(), hi), QPointF(right, hi));
    p.drawLine(QPointF(o.x(), lo), QPointF(right, lo));
    text(p, QPointF(right + 3, hi + 5), high, 12, kRed.darker(120), true);
    text(p, QPointF(right + 3, lo + 5), low, 12, kRed.darker(120), true);
    // The value, red where it is beyond a set point.
    for (double x = o.x(); x < right - 1; x += 1) {
        const double v0 = value(x), v1 = value(x + 1);
        p.setPen(QPen(acts((v0 + v1) / 2) ? kRed : kBlue, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(x, v0), QPointF(x + 1, v1));
    }
    // Axes come last so they sit on top of the shading and the trace.
    axes(p, o, right, top, y);
}

void unbalanceSketch(QPainter &p)
{
    // Bar tops are screen y, so the smallest, L2 at 64, is the tallest bar and the one marked off.
    const double base = 206;
    struct Bar {
        const char *name;
        double top;
        bool off;
    };
    const Bar bars[] = {{"L1", 96, false}, {"L2", 64, true}, {"L3", 102, false}};
    // Must be kept equal to the bar tops above: (96 + 64 + 102) / 3 ≈ 87.3. L2 lies about 23.3
    // from it, more than L1 (8.7) or L3 (14.7), which is why the bracket marks L2.
    const double mean = (96 + 64 + 102) / 3.0;
    for (int i = 0; i < 3; ++i) {
        const double x = 40 + i * 46;
        p.setPen(QPen(bars[i].off ? kRed : kBlue, 1.2));
        p.setBrush(bars[i].off ? kRedLight : QColor(0xdc, 0xe9, 0xf6));
        p.drawRect(QRectF(x, bars[i].top, 28, base - bars[i].top));
        p.setBrush(Qt::NoBrush);
        p.setFont(font(12, true));
        p.setPen(kInk);
        p.drawText(QRectF(x - 4, base + 4, 36, 16), Qt::AlignCenter, bars[i].name);
    }
    p.setPen(QPen(kInk, 1.4));
    p.drawLine(QPointF(30, base), QPointF(180, base));
    // The mean and the largest deviation from it.
    p.setPen(QPen(kMuted.darker(120), 1.2, Qt::DashLine));
    p.drawLine(QPointF(32, mean), QPointF(176, mean));
    // x 120 falls in the gap between the L2 bar (86 to 114) and the L3 bar (132 to 160).
    const double bx = 40 + 46 + 34;
    p.setPen(QPen(kRed, 1.6));
    p.drawLine(QPointF(bx, 64), QPointF(bx, mean));
    p.drawLine(QPointF(bx - 3, 64), QPointF(bx + 3, 64));
    p.drawLine(QPointF(bx - 3, mean), QPointF(bx + 3, mean));
    text(p, QPointF(bx + 6, (64 + mean) / 2 + 5), QStringLiteral("ΔU"), 13, kRed.darker(115), true);
    text(p, QPointF(30, 56), QStringLiteral("U"), 13, kInk, true);
}

void sequenceSketch(QPainter &p)
{
    const QPointF c(100, 132);
    const double r = 62;
    struct Phase {
        const char *name;
        // Counter-clockwise in the usual maths sense; the tips subtract the sine from y because
        // screen y points down.
        double angle; // degrees, counter-clockwise from the x axis
        QColor color;
    };
    const Phase phases[] = {{"L1", 90, QColor(0x8b, 0x5a, 0x2b)},
                            {"L2", -30, QColor(0x22, 0x22, 0x22)},
                            {"L3", 210, QColor(0x80, 0x80, 0x80)}};
    for (const Phase &ph : phases) {
        // Tips at radius 62: L1 at 90° lands at (100,70), L2 at -30° near (153.7,163), L3 at 210°
        // near (46.3,163); labels sit 14 px further out.
        const double a = qDegreesToRadians(ph.angle);
        const QPointF tip(c.x() + r * std::cos(a), c.y() - r * std::sin(a));
        p.setPen(QPen(ph.color, 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c, tip);
        // arrowHead takes screen angles, hence the negated phase angle.
        arrowHead(p, tip, -ph.angle, ph.color, 10);
        const QPointF label(c.x() + (r + 14) * std::cos(a), c.y() - (r + 14) * std::sin(a));
        p.setPen(ph.color);
        p.setFont(font(12, true));
        p.drawText(QRectF(label.x() - 14, label.y() - 8, 28, 16), Qt::AlignCenter, ph.name);
    }
    p.setBrush(kInk);
    p.setPen(Qt::NoPen);
    p.drawEllipse(c, 3, 3);
    p.setBrush(Qt::NoBrush);
    // The order L1 -> L2 -> L3: clockwise.
    const double rr = 30;
    p.setPen(QPen(kBlue, 1.8, Qt::SolidLine, Qt::RoundCap));
    QRectF box(c.x() - rr, c.y() - rr, 2 * rr, 2 * rr);
    // Qt arc angles are in sixteenths of a degree, positive counter-clockwise; a span of -250°
    // runs clockwise from 75° to -175°, showing the order L1, L2, L3.
    p.drawArc(box, 75 * 16, -250 * 16);
    const double end = qDegreesToRadians(75.0 - 250.0);
    const QPointF tip(c.x() + rr * std::cos(end), c.y() - rr * std::sin(end));
    // The clockwise tangent at maths angle θ is screen angle 90 - θ, which this expression equals;
    // at θ = -175 it is 265°, pointing up near the left side of the arc.
    arrowHead(p, tip, -(75.0 - 250.0) - 90 + 180, kBlue, 8);
}

void powerSketch(QPainter &p)
{
    // P runs 130 px right and Q 108 px up, so S is the hypotenuse from the origin to (164,92).
    const QPointF o(34, 200), pEnd(164, 200), qEnd(164, 92);
    p.setPen(QPen(kBlue, 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(o, pEnd);
    p.setPen(QPen(QColor(0x1e, 0x8e, 0x3e), 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(pEnd, qEnd);
    p.setPen(QPen(kInk, 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(o, qEnd);
    // Right angle and the angle phi.
    p.setPen(QPen(kMuted, 1.2));
    p.drawPolyline(QPolygonF{QPointF(154, 200), QPointF(154, 190), QPointF(164, 190)});
    // atan2(108, 130) ≈ 39.7°; the arc's positive span turns counter-clockwise from the P side up
    // to the S side.
    const double phi = qRadiansToDegrees(std::atan2(200.0 - 92.0, 164.0 - 34.0));
    p.setPen(QPen(kRed, 1.6));
    p.drawArc(QRectF(o.x() - 38, o.y() - 38, 76, 76), 0, int(phi * 16));
    text(p, QPointF(o.x() + 42, o.y() - 8), QStringLiteral("φ"), 14, kRed.darker(115), true);
    text(p, QPointF(94, 222), QStringLiteral("P"), 14, kBlue.darker(120), true);
    text(p, QPointF(170, 152), QStringLiteral("Q"), 14, QColor(0x1e, 0x8e, 0x3e).darker(120), true);
    text(p, QPointF(82, 138), QStringLiteral("S"), 14, kInk, true);
    text(p, QPointF(18, 62), QStringLiteral("cos φ = P / S"), 12, kInk);
}

void commandSketch(QPainter &p, const QPointF &blade)
{
    // The coil box is centred on the blade's height; with the blade at y 144 it spans y 124 to
    // 164.
    const QRectF coil(120, blade.y() - 20, 34, 40);
    // Remote command and digital input, either of which drives the relay.
    const QRectF remote(14, 62, 80, 30), input(14, 178, 80, 30);
    for (const auto &[box, name] : {std::pair{remote, QStringLiteral("Modbus")},
                                    std::pair{input, QStringLiteral("DI")}}) {
        p.setPen(QPen(kBlue, 1.4));
        p.setBrush(QColor(0xdc, 0xe9, 0xf6));
        p.drawRoundedRect(box, 5, 5);
        p.setBrush(Qt::NoBrush);
        p.setPen(kBlue.darker(140));
        p.setFont(font(12, true));
        p.drawText(box, Qt::AlignCenter, name);
    }
    p.setPen(QPen(kBlue, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawPolyline(QPolygonF{QPointF(94, 77), QPointF(106, 77), QPointF(106, blade.y() - 6),
                             QPointF(116, blade.y() - 6)});
    p.drawPolyline(QPolygonF{QPointF(94, 193), QPointF(106, 193), QPointF(106, blade.y() + 6),
                             QPointF(116, blade.y() + 6)});
    arrowHead(p, QPointF(120, blade.y() - 6), 0, kBlue, 7);
    arrowHead(p, QPointF(120, blade.y() + 6), 0, kBlue, 7);
    // The relay coil, linked to the contact it moves.
    p.setPen(QPen(kInk, 1.8));
    p.setBrush(Qt::white);
    p.drawRect(coil);
    p.setBrush(Qt::NoBrush);
    p.drawLine(coil.bottomLeft(), coil.topRight());
    // Dashed link from the coil to the blade, standing in for the arrow that drives() draws on the
    // other schematics.
    p.setPen(QPen(kInk, 1.4, Qt::DashLine));
    p.drawLine(QPointF(coil.right(), blade.y()), QPointF(blade.x() - 4, blade.y()));
}

QImage schematic(const QString &name, const QString &symbols,
                 const std::function<void(QPainter &, const QPointF &)> &sketch,
                 bool arrow = true)
{
    // Order matters: relayWiring must run before the sketch, since the sketch receives the blade
    // point it returns; the arrow goes last so it lies on top.
    QImage img = sheet();
    QPainter p(&img);
    begin(p);
    title(p, name, symbols);
    const QPointF blade = relayWiring(p);
    sketch(p, blade);
    if (arrow)
        drives(p, blade);
    return img;
}

// A two-level trace: low (contact open, condition absent) and high, rising at each
// time in edges taken in pairs (rise, fall).
void trace(QPainter &p, double y, double height, const QList<double> &edges, const QColor &c,
           double x0 = 100, double x1 = 344)
{
    // Each edge pair is a rise then a fall; with an odd count the last rise stays high to x1.
    // Example: edges {140, 290} at y 192 and height 34 give (100,192), up at 140 to 158, down at
    // 290, then a run to 344.
    QPolygonF line;
    line << QPointF(x0, y);
    for (int i = 0; i < edges.size(); i += 2) {
        line << QPointF(edges[i], y) << QPointF(edges[i], y - height);
        const double fall = i + 1 < edges.size() ? edges[i + 1] : x1;
        line << QPointF(fall, y - height);
        if (fall < x1)
            line << QPointF(fall, y);
    }
    // Carries the last level, low or high, on to x1 when the last point stops short of it.
    if (line.last().x() < x1)
        line << QPointF(x1, line.last().y());
    QPolygonF fill = line;
    // The fill closes along the baseline and is the trace colour at alpha 40, drawn before the
    // line so the line stays crisp on top.
    fill << QPointF(x1, y) << QPointF(x0, y);
    p.setPen(Qt::NoPen);
    QColor light = c;
    light.setAlpha(40);
    p.setBrush(light);
    p.drawPolygon(fill);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c, 2.4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawPolyline(line);
}

void rowLabel(QPainter &p, double y, double height, const QString &name, const QString &high,
              const QString &low)
{
    // The name is vertically centred on the row; the high and low labels sit at x 80, just left of
    // where traces start at 100, level with the trace's top and bottom.
    text(p, QPointF(14, y - height / 2 + 5), name, 12, kInk, true);
    text(p, QPointF(80, y - height + 4), high, 10, kMuted.darker(130));
    text(p, QPointF(80, y + 4), low, 10, kMuted.darker(130));
}

void guide(QPainter &p, double x, double y0, double y1)
{
    p.setPen(QPen(kMuted, 1, Qt::DotLine));
    p.drawLine(QPointF(x, y0), QPointF(x, y1));
}

void timeAxis(QPainter &p, double y)
{
    p.setPen(QPen(kInk, 1.4));
    p.drawLine(QPointF(100, y), QPointF(342, y));
    arrowHead(p, QPointF(348, y), 0, kInk, 7);
    text(p, QPointF(338, y + 16), QStringLiteral("t"), 12, kInk, true);
}

QImage alarmFollower()
{
    QImage img = sheet();
    QPainter p(&img);
    begin(p);
    title(p, QStringLiteral("FOLLOWER"), QStringLiteral("contact = alarm"));
    // Both traces use the same edges, so the contact rises and falls exactly with the alarm.
    const double t1 = 160, t2 = 270;
    guide(p, t1, 52, 196);
    guide(p, t2, 52, 196);
    trace(p, 104, 40, {t1, t2}, kRed);
    rowLabel(p, 104, 40, QStringLiteral("alarm"), QStringLiteral("1"), QStringLiteral("0"));
    trace(p, 180, 40, {t1, t2}, kBlue);
    rowLabel(p, 180, 40, QStringLiteral("contact"), QStringLiteral("on"), QStringLiteral("off"));
    timeAxis(p, 212);
    return img;
}

QImage alarmLock()
{
    QImage img = sheet();
    QPainter p(&img);
    begin(p);
    title(p, QStringLiteral("LOCK"), QStringLiteral("latched until reset"));
    // The contact rises with the alarm at t1 but stays on past the alarm's end at t2 until the 14
    // px reset pulse at t3.
    const double t1 = 140, t2 = 210, t3 = 290;
    guide(p, t1, 48, 200);
    guide(p, t2, 48, 200);
    guide(p, t3, 48, 200);
    trace(p, 88, 34, {t1, t2}, kRed);
    rowLabel(p, 88, 34, QStringLiteral("alarm"), QStringLiteral("1"), QStringLiteral("0"));
    trace(p, 140, 34, {t3, t3 + 14}, kMuted.darker(130));
    rowLabel(p, 140, 34, QStringLiteral("reset"), QStringLiteral("1"), QStringLiteral("0"));
    trace(p, 192, 34, {t1, t3}, kBlue);
    rowLabel(p, 192, 34, QStringLiteral("contact"), QStringLiteral("on"), QStringLiteral("off"));
    timeAxis(p, 216);
    return img;
}

bool write(const QString &folder, const QString &name, const QImage &img)
{
    // Format given explicitly, not guessed from the file name; false if the file cannot be
    // written.
    QImageWriter w(folder + '/' + name, "png");
    return w.write(img);
}

} // namespace

bool drawSchematics(const QString &folder)
{
    using Sketch = std::function<void(QPainter &, const QPointF &)>;
    // Wraps setPointPlot as a sketch; the blade point is ignored because the plot sits in the left
    // half, independent of the wiring.
    const auto plot = [](const char *y, const char *high, const char *low) -> Sketch {
        return [=](QPainter &p, const QPointF &) {
            setPointPlot(p, QString::fromUtf8(y), QString::fromUtf8(high), QString::fromUtf8(low));
        };
    };
    // `&=` always evaluates its right side, so every picture is attempted even after one fails;
    // the result is false if any write failed.
    bool ok = true;
    // The command schematic passes arrow false because commandSketch draws its own dashed link to
    // the blade.
    ok &= write(folder, "Esquema.png",
                schematic("RELAY OUTPUT", "Modbus · DI", commandSketch, false));
    ok &= write(folder, "Esquema KOV.png", schematic("VOLTAGE", "U>  U<", plot("U", "U>", "U<")));
    ok &= write(folder, "Esquema TAZ2.png",
                schematic("CURRENT", "I>  I<  IN>", plot("I", "I>", "I<")));
    ok &= write(folder, "Esquema TAZD.png",
                schematic("VOLTAGE UNBALANCE", "ΔU",
                          [](QPainter &p, const QPointF &) { unbalanceSketch(p); }));
    ok &= write(folder, "Esquema TAZE.png",
                schematic("PHASE SEQUENCE", "L1 L2 L3",
                          [](QPainter &p, const QPointF &) { sequenceSketch(p); }));
    ok &= write(folder, "Esquema LEPO.png",
                schematic("POWER", "P  Q  S  cos φ",
                          [](QPainter &p, const QPointF &) { powerSketch(p); }));
    ok &= write(folder, "Esquema KAG.png", schematic("FREQUENCY", "f>  f<", plot("f", "f>", "f<")));
    ok &= write(folder, "Alarma Follower.png", alarmFollower());
    ok &= write(folder, "Alarma Lock.png", alarmLock());
    return ok;
}
