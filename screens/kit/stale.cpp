#include "screens/kit/stale.h"

#include <QGraphicsEffect>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace kit {

namespace {

// Draws the control as it would draw itself, in grey and faded: a lamp that is on still
// reads as on, a number still reads, but nothing looks live.
class StaleLook : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

protected:
    void draw(QPainter *painter) override
    {
        QPoint offset;
        const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset);
        if (source.isNull())
            return;
        QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int grey = qGray(line[x]);
                line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
            }
        }
        image.setDevicePixelRatio(source.devicePixelRatio());
        painter->save();
        painter->setOpacity(painter->opacity() * 0.45);
        painter->drawImage(offset, image);
        painter->restore();
    }
};

} // namespace

void markStale(QWidget *control, bool stale)
{
    if (!control || isStale(control) == stale)
        return;
    control->setProperty("stale", stale);
    if (stale)
        control->setGraphicsEffect(new StaleLook(control));
    else if (dynamic_cast<StaleLook *>(control->graphicsEffect()))
        control->setGraphicsEffect(nullptr); // deletes it
    control->update();
}

bool isStale(const QWidget *control) { return control && control->property("stale").toBool(); }

} // namespace kit
