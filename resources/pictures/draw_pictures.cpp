// Draws the pictures that ship beside the program: the four traffic-light stages of the
// device link and the two relay contact states (run: tvk-draw-pictures <folder>), and the
// relay wiring schematics and alarm-type pictures (run: tvk-draw-pictures --schematics
// <folder>; the build does this into the program's folder).
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include "resources/pictures/schematics.h"

namespace {

QImage canvas(int size)
{
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    return img;
}

QImage trafficLight(int lit, int size)
{
    // lit: 0 none (idle), 1 red (failure), 2 amber (sending), 3 green (receiving)
    QImage img = canvas(size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0); // drawn on a 32 x 32 grid at any size
    p.setPen(QPen(QColor(0x22, 0x25, 0x29), 1.2));
    p.setBrush(QColor(0x3a, 0x3f, 0x46));
    p.drawRoundedRect(QRectF(9, 1, 14, 30), 4, 4);
    const QColor on[] = {QColor(0xff, 0x3b, 0x30), QColor(0xff, 0xb3, 0x00), QColor(0x34, 0xc7, 0x59)};
    for (int i = 0; i < 3; ++i) {
        const bool isLit = lit == i + 1;
        QColor c = isLit ? on[i] : on[i].darker(330);
        if (lit == 0 && i == 2)
            c = on[2].darker(180); // idle: a dim green, the link is ready
        QRadialGradient g(QPointF(15, 6.5 + i * 9.5), 5);
        g.setColorAt(0, c.lighter(isLit ? 150 : 110));
        g.setColorAt(1, c);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(QPointF(16, 7 + i * 9), 3.6, 3.6);
    }
    return img;
}

QImage contact(bool closed, int size)
{
    QImage img = canvas(size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0); // drawn on a 32 x 32 grid at any size
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf4, 0xf6, 0xf8));
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 5, 5);
    const QColor line = closed ? QColor(0x1e, 0x8e, 0x3e) : QColor(0x5f, 0x63, 0x68);
    QPen pen(line, 2.4, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.drawLine(QPointF(3, 20), QPointF(9, 20));
    p.drawLine(QPointF(23, 20), QPointF(29, 20));
    p.setBrush(line);
    p.drawEllipse(QPointF(10, 20), 1.8, 1.8);
    p.drawEllipse(QPointF(22, 20), 1.8, 1.8);
    // The moving blade: flat on the far terminal when closed, raised when open.
    if (closed)
        p.drawLine(QPointF(10, 20), QPointF(22, 18.5));
    else
        p.drawLine(QPointF(10, 20), QPointF(21, 9));
    return img;
}

bool save(const QString &path, const QImage &img)
{
    QImageWriter w(path, "ico");
    return w.write(img);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc > 2 && QByteArray(argv[1]) == "--schematics")
        return drawSchematics(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    bool ok = true;
    ok &= save(dir + "/trffc_a.ico", trafficLight(0, 32));
    ok &= save(dir + "/trffc_b.ico", trafficLight(3, 32));
    ok &= save(dir + "/trffc_c.ico", trafficLight(2, 32));
    ok &= save(dir + "/trffc_d.ico", trafficLight(1, 32));
    ok &= save(dir + "/NC.ico", contact(true, 48));  // normally closed: drawn closed
    ok &= save(dir + "/NO.ico", contact(false, 48)); // normally open: drawn open
    return ok ? 0 : 1;
}
