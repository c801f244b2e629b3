/*
 * Custom controls for the panels: a hidden timer, a lamp, a dial gauge, a slide switch, a picture
 * and an x/y graph, each kept as a Qt widget. The painted controls draw themselves in paintEvent
 * from fields their setters store, and each setter repaints. announceValue passes a painted value
 * change to a screen reader, and paintFocus draws the style's focus mark on controls that paint
 * themselves. TvkTimer's QTimer does not emit tick directly: ui::runWhenFree (ui/waiting.cpp) runs
 * the tick, so a tick that arrives during a wait is held until the wait returns. TvkGraph keeps
 * two series per plot and refits its axes to every point after each plot or clear.
 */
#include "ui/widgets.h"

#include "ui/runtime.h"

#include <QAccessible>
#include <QChart>
#include <QChartView>
#include <QFileInfo>
#include <QLineSeries>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScatterSeries>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QValueAxis>
#include <QVBoxLayout>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace {

// Tells a screen reader that a painted value changed (it cannot see the pixels change).
void announceValue(QObject *control, const QVariant &value)
{
    QAccessibleValueChangeEvent event(control, value);
    QAccessible::updateAccessibility(&event);
}

// The style's focus mark around `r`: drawn while the control has the keyboard focus, as the
// style draws it on its own buttons and fields.
void paintFocus(QPainter &p, QWidget *w, const QRect &r)
{
    if (!w->hasFocus())
        return;
    // initFrom copies the widget's state, palette and direction. The window colour is set as the
    // background so the style can draw a mark that stands out against it.
    QStyleOptionFocusRect o;
    o.initFrom(w);
    o.rect = r;
    o.backgroundColor = w->palette().color(QPalette::Window);
    w->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &o, &p, w);
}

} // namespace

// ---- TvkTimer -------------------------------------------------------------------------

TvkTimer::TvkTimer(QWidget *parent) : QWidget(parent)
{
    // The timer is a widget only so that it has a parent window; ui::detail::runTick uses
    // timer->window(). It takes no space and is never shown.
    setFixedSize(0, 0);
    setVisible(false);
    // Applies the default m_interval to the QTimer, which would otherwise keep its own interval.
    setInterval(m_interval);
    connect(&m_timer, &QTimer::timeout, this, &TvkTimer::timeout);
}

// A tick never runs inside another callback's wait for the device: it is kept (one, as a
// blocked timer would deliver) and runs as soon as the wait has returned.
void TvkTimer::timeout()
{
    // At most one tick is held at a time, and later timeouts are dropped until it runs. For
    // example, with a 100 ms interval and a 350 ms wait, three timeouts give one tick after the
    // wait.
    if (m_tickKept)
        return;
    m_tickKept = true; // runs now unless a wait is in progress or calls kept from one wait
    ui::runWhenFree([self = QPointer<TvkTimer>(this)] {
        if (!self)
            return;
        self->m_tickKept = false;
        // isActive is checked again when the tick runs, so a timer stopped while its tick was held
        // does not fire.
        if (self->isActive())
            emit self->tick();
    });
}

void TvkTimer::setInterval(double seconds)
{
    m_interval = seconds;
    // Seconds are rounded to milliseconds with a floor of 1 ms. For example, 0.25 gives 250, while
    // 0.0004, zero and negative values give 1.
    m_timer.setInterval(std::max(1, int(std::lround(seconds * 1000.0))));
}

void TvkTimer::setActive(bool on)
{
    // A timer that is already running is not restarted, so calling setActive(true) again does not
    // shift its phase.
    if (on && !m_timer.isActive())
        m_timer.start();
    else if (!on)
        m_timer.stop();
}

void TvkTimer::reset()
{
    // start() on a running timer restarts the interval from now. A stopped timer stays stopped.
    if (m_timer.isActive())
        m_timer.start();
}

// ---- TvkLed ---------------------------------------------------------------------------

TvkLed::TvkLed(QWidget *parent) : QWidget(parent) {}

void TvkLed::setOn(bool on)
{
    // The lamp repaints and announces only on a real change, so setting the same state repeatedly
    // stays silent.
    if (on != m_on) {
        m_on = on;
        update();
        announceValue(this, int(on));
    }
}

void TvkLed::setOnColor(const QColor &c)
{
    m_onColor = c;
    update();
}

void TvkLed::setCaption(const QString &c)
{
    m_caption = c;
    // The caption changes the width in sizeHint, so the layout must ask again.
    updateGeometry();
    update();
}

QSize TvkLed::sizeHint() const
{
    // The lamp takes 22 px, and a caption adds its width plus an 8 px gap. For example, a 40 px
    // caption gives a hint of 70x22.
    const int textW = m_caption.isEmpty() ? 0 : fontMetrics().horizontalAdvance(m_caption) + 8;
    return {22 + textW, 22};
}

void TvkLed::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The lamp's diameter uses at most 20 px of height, less 4. A 22 px high control gives a 16 px
    // lamp at x 2 to 18, centred vertically.
    const int d = std::min(height(), 20) - 4;
    const QRectF r(2, (height() - d) / 2.0, d, d);
    const QColor base = isEnabled() ? (m_on ? m_onColor : QColor(0x4a, 0x4f, 0x55))
                                    : QColor(0x9a, 0x9a, 0x9a);
    // The gradient's bright spot is offset up and to the left. A lit lamp lightens it more (170 %)
    // than an unlit one (130 %).
    QRadialGradient g(r.center() - QPointF(d * 0.15, d * 0.2), d * 0.7);
    g.setColorAt(0, base.lighter(m_on ? 170 : 130));
    g.setColorAt(1, base);
    p.setPen(QPen(base.darker(160), 1));
    p.setBrush(g);
    p.drawEllipse(r);
    if (!m_caption.isEmpty()) {
        p.setPen(palette().color(QPalette::WindowText));
        // The caption starts at d + 8, which leaves a 6 px gap after the lamp's right edge at d +
        // 2.
        p.drawText(QRectF(d + 8, 0, width() - d - 8, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   m_caption);
    }
}

// ---- TvkGauge -------------------------------------------------------------------------

TvkGauge::TvkGauge(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(110, 100);
}

void TvkGauge::setValue(double v)
{
    // The announcement depends on the displayed text, not the raw value. With 1 decimal, a change
    // from 20.01 to 20.04 stays "20.0" and is not announced.
    const QString before = readoutText();
    m_value = v;
    update();
    if (readoutText() != before)
        announceValue(this, v);
}
void TvkGauge::setMinimum(double v)
{
    m_min = v;
    update();
}
void TvkGauge::setMaximum(double v)
{
    m_max = v;
    update();
}
void TvkGauge::setCaption(const QString &c)
{
    m_caption = c;
    update();
}
void TvkGauge::setDecimals(int d)
{
    m_decimals = d;
    update();
}

QSize TvkGauge::sizeHint() const { return {140, 120}; }

int TvkGauge::outOfRange() const
{
    // A value that is not a number, or a scale with no span (maximum not above minimum), counts as
    // in range. Otherwise the result is 1 above the maximum and -1 below the minimum.
    if (std::isnan(m_value) || !(m_max > m_min))
        return 0;
    return m_value > m_max ? 1 : m_value < m_min ? -1 : 0;
}

// QLocale() is the default locale at call time, so the decimal separator follows the chosen
// language. The scale ends use up to 6 significant digits.
QString TvkGauge::readoutText() const { return QLocale().toString(m_value, 'f', m_decimals); }
QString TvkGauge::minimumText() const { return QLocale().toString(m_min, 'g', 6); }
QString TvkGauge::maximumText() const { return QLocale().toString(m_max, 'g', 6); }

void TvkGauge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor text = palette().color(QPalette::WindowText);
    const QColor accent = isEnabled() ? QColor(0x1f, 0x8f, 0xd6) : QColor(0xa0, 0xa0, 0xa0);
    const int captionH = m_caption.isEmpty() ? 0 : fontMetrics().height() + 2;
    // The square may be taller than the space, because the arc ends 20 degrees below the
    // horizontal and leaves the square's lower part empty. The factor 1.25 uses that room.
    const double side = std::min<double>(width() - 8, (height() - captionH - 4) * 1.25);
    const QRectF arc((width() - side) / 2.0, captionH + 6, side, side);
    // The stroke is side/14 but never thinner than 6 px; for example, a 140 px side gives 10. The
    // ring is inset by half a stroke so the stroke stays inside arc.
    const double pen = std::max(6.0, side / 14.0);
    const QRectF ring = arc.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);

    // Scale: 220 degrees from lower left to lower right.
    const double start = 200.0, span = -220.0;
    p.setPen(QPen(QColor(0xdd, 0xe1, 0xe6), pen, Qt::SolidLine, Qt::FlatCap));
    // Qt takes angles in sixteenths of a degree, and a negative span turns clockwise: from 200
    // (lower left) over the top to -20 (lower right).
    p.drawArc(ring, int(start * 16), int(span * 16));
    // Outside the scale the needle rests at its end; with no span (maximum not above the
    // minimum) it shows only which side the value is on; a value that is not a number
    // leaves it at the start.
    double frac = 0.0;
    if (!std::isfinite(m_value))
        frac = 0.0;
    else if (m_max > m_min)
        frac = std::clamp((m_value - m_min) / (m_max - m_min), 0.0, 1.0);
    else
        frac = m_value > m_max ? 1.0 : 0.0;
    const int out = outOfRange();
    // A disabled gauge uses the grey accent in place of warningColor(), so it shows no warning
    // colour.
    const QColor warning = isEnabled() ? warningColor() : accent;
    const QColor fill = out ? warning : accent;
    p.setPen(QPen(fill, pen, Qt::SolidLine, Qt::FlatCap));
    // At frac 0 no value arc is drawn; only the needle marks the start.
    if (frac > 0)
        p.drawArc(ring, int(start * 16), int(span * frac * 16));

    const QPointF c = ring.center();
    const double radius = ring.width() / 2;
    // Needle.
    const double ang = qDegreesToRadians(start + span * frac);
    const double len = radius - pen;
    const QColor needle = out ? warning : text;
    p.setPen(QPen(needle, 2, Qt::SolidLine, Qt::RoundCap));
    // Screen y grows downward, so the sine is subtracted; at 90 degrees the needle points straight
    // up.
    p.drawLine(c, c + QPointF(std::cos(ang) * len, -std::sin(ang) * len));
    p.setBrush(needle);
    p.drawEllipse(c, 3, 3);

    QFont f = font();
    if (!m_caption.isEmpty()) {
        p.setPen(text);
        p.drawText(QRectF(0, 0, width(), captionH), Qt::AlignCenter, m_caption);
    }
    // Readout and scale ends; the end the value is beyond reads "> max" or "< min".
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.15);
    p.setFont(f);
    p.setPen(out ? warning : text);
    // The box is a quarter of the needle length below the hub. Its height comes from the widget
    // font's metrics, since the painter's larger bold font is not what fontMetrics() measures.
    const QRectF readout(0, c.y() + len * 0.25, width(), fontMetrics().height() * 1.4);
    p.drawText(readout, Qt::AlignCenter, readoutText());
    // Below the needle's hub, and never below the control's edge.
    const double ey = std::min(c.y() + len * 0.55, height() - 16.0);
    QString low = minimumText(), high = maximumText();
    QFont endFont = font();
    if (out) {
        endFont.setBold(true);
        (out > 0 ? high : low).prepend(out > 0 ? QStringLiteral("> ") : QStringLiteral("< "));
    }
    auto end = [&](const QRectF &r, int align, const QString &t, bool passed) {
        p.setFont(passed ? endFont : font());
        p.setPen(passed ? warning : text.lighter(160));
        p.drawText(r, align, t);
    };
    // The low label is left-aligned from just left of the ring. The high label is right-aligned,
    // ending len + 10 right of the centre.
    end(QRectF(ring.left() - 10, ey, len + 10, 16), Qt::AlignLeft, low, out < 0);
    end(QRectF(c.x(), ey, len + 10, 16), Qt::AlignRight, high, out > 0);
}

// ---- TvkSwitch ------------------------------------------------------------------------

TvkSwitch::TvkSwitch(QWidget *parent) : QAbstractButton(parent)
{
    // A checkable QAbstractButton toggles isChecked on click or Space; the painting below only
    // shows that state.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
}

void TvkSwitch::setOnText(const QString &t)
{
    m_onText = t;
    updateGeometry();
    update();
}
void TvkSwitch::setOffText(const QString &t)
{
    m_offText = t;
    updateGeometry();
    update();
}

QSize TvkSwitch::sizeHint() const
{
    const QFontMetrics fm = fontMetrics();
    const int t = std::max(fm.horizontalAdvance(m_onText), fm.horizontalAdvance(m_offText));
    const int cap = text().isEmpty() ? 0 : fm.horizontalAdvance(text()) + 10;
    // The width is the caption plus 10, the 40 px track plus 6, and the longer state text plus 10.
    // Using the longer text keeps the size the same when the switch toggles.
    return {cap + 46 + (t ? t + 10 : 0), 26};
}

void TvkSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics fm = fontMetrics();
    int x = 0;
    const QColor text = palette().color(QPalette::WindowText);
    if (!this->text().isEmpty()) {
        p.setPen(text);
        p.drawText(QRect(0, 0, fm.horizontalAdvance(this->text()), height()), Qt::AlignVCenter,
                   this->text());
        x = fm.horizontalAdvance(this->text()) + 10;
    }
    const QRectF track(x, (height() - 20) / 2.0, 40, 20);
    const QColor on = isEnabled() ? QColor(0x2e, 0xa0, 0x43) : QColor(0x9a, 0xb8, 0xa0);
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? on : QColor(0xb8, 0xbe, 0xc6));
    p.drawRoundedRect(track, 10, 10);
    p.setBrush(Qt::white);
    // The knob is 16 px with a 2 px margin: at track.left() + 2 when off and track.right() - 18
    // when on.
    const double kx = isChecked() ? track.right() - 18 : track.left() + 2;
    p.drawEllipse(QRectF(kx, track.top() + 2, 16, 16));
    const QString state = isChecked() ? m_onText : m_offText;
    if (!state.isEmpty()) {
        p.setPen(text);
        p.drawText(QRectF(track.right() + 8, 0, width() - track.right() - 8, height()),
                   Qt::AlignVCenter | Qt::AlignLeft, state);
    }
    // Antialiasing is turned off so the style's focus frame falls on whole pixels.
    p.setRenderHint(QPainter::Antialiasing, false);
    paintFocus(p, this, rect().adjusted(0, 0, -1, -1));
}

// ---- TvkPicture -----------------------------------------------------------------------

TvkPicture::TvkPicture(QWidget *parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
}

void TvkPicture::setImageFile(const QString &file)
{
    // Only a new file name is announced, but the file is read again every time, so setting the
    // same name reloads it.
    const bool changed = file != m_file;
    m_file = file;
    if (changed)
        announceValue(this, file);
    QString path = file;
    // Relative paths are taken from the project directory.
    if (QFileInfo(file).isRelative())
        path = GetProjectDir() + '/' + file;
    // A missing or unreadable file gives a null pixmap, which fit() turns into an empty label.
    m_source = QPixmap(path);
    fit();
}

void TvkPicture::resizeEvent(QResizeEvent *e)
{
    QLabel::resizeEvent(e);
    fit();
}

// Fitted into the control with a 2-pixel margin, keeping its proportions: a wide schematic
// fills a wide control, and a picture of exactly that size is not resampled. Fitted again
// when the layout gives the control its final size.
void TvkPicture::fit()
{
    if (m_source.isNull()) {
        // Clearing the key makes the next picture fit even if its size matches the last one.
        m_fittedFrom = 0;
        setPixmap({});
        return;
    }
    // Fitted again only for another picture or another size: the schematics all have one
    // size, so the size alone cannot tell that the picture changed.
    const QSize box(std::max(16, width() - 4), std::max(16, height() - 4));
    // Nothing is done when the same source is already shown at the size this fit would produce.
    if (m_fittedFrom == m_source.cacheKey() && !pixmap().isNull()
        && pixmap().size() == m_source.size().scaled(box, Qt::KeepAspectRatio))
        return;
    m_fittedFrom = m_source.cacheKey();
    // For example, an 800x600 picture in a 408x308 control (box 404x304) is scaled to 404x303. An
    // exact 404x304 picture is shown as it is.
    setPixmap(m_source.size() == box ? m_source
                                     : m_source.scaled(box, Qt::KeepAspectRatio,
                                                       Qt::SmoothTransformation));
}

// ---- TvkGraph -------------------------------------------------------------------------

namespace {
// The chart, with the graph's focus mark over it: the graph takes the keyboard focus (a
// screen reader then reads its points), the chart fills it.
class GraphView : public QChartView {
public:
    GraphView(QChart *chart, QWidget *graph) : QChartView(chart, graph) {}

protected:
    void paintEvent(QPaintEvent *e) override
    {
        QChartView::paintEvent(e);
        // The mark is painted over the viewport after the chart, and only while the graph owns the
        // focus.
        if (QWidget *graph = parentWidget(); graph && graph->hasFocus()) {
            QPainter p(viewport());
            paintFocus(p, graph, viewport()->rect().adjusted(1, 1, -2, -2));
        }
    }
};
} // namespace

TvkGraph::TvkGraph(QWidget *parent) : QWidget(parent)
{
    m_chart = new QChart;
    m_chart->legend()->hide();
    m_chart->setMargins(QMargins(4, 4, 4, 4));
    m_chart->setBackgroundRoundness(4);
    // Scale numbers in the chosen language (QLocale's default when the graph is made).
    m_chart->setLocale(QLocale());
    m_chart->setLocalizeNumbers(true);
    auto *ax = new QValueAxis, *ay = new QValueAxis;
    ax->setLabelFormat("%g");
    ay->setLabelFormat("%g");
    for (QValueAxis *a : {ax, ay}) { // small scale numbers, so they fit a small graph
        QFont f = a->labelsFont();
        f.setPointSizeF(f.pointSizeF() * 0.85);
        a->setLabelsFont(f);
    }
    m_chart->addAxis(ax, Qt::AlignBottom);
    m_chart->addAxis(ay, Qt::AlignLeft);
    m_view = new GraphView(m_chart, this);
    m_view->setRenderHint(QPainter::Antialiasing);
    // Neither the view nor its viewport takes focus, so the focus lands on the graph. focusInEvent
    // and focusOutEvent repaint the viewport for the mark.
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->viewport()->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::StrongFocus);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_view);
}

int TvkGraph::plot(const float *x, const float *y, int count, const QColor &color)
{
    auto *line = new QLineSeries;
    auto *dots = new QScatterSeries;
    line->setPen(QPen(color, 2));
    dots->setColor(color);
    dots->setBorderColor(color);
    dots->setMarkerSize(8);
    // A count of zero or less adds no points but still adds both series.
    for (int i = 0; i < count; ++i) {
        line->append(x[i], y[i]);
        dots->append(x[i], y[i]);
    }
    for (QAbstractSeries *s : {static_cast<QAbstractSeries *>(line),
                               static_cast<QAbstractSeries *>(dots)}) {
        m_chart->addSeries(s);
        // Each series is attached to both value axes so that rescale() moves it with them.
        for (QAbstractAxis *a : m_chart->axes())
            s->attachAxis(a);
    }
    rescale();
    // Each plot adds a line and a dot series, so the plot number is half the series count; the
    // first plot returns 1.
    return m_chart->series().size() / 2;
}

void TvkGraph::clear()
{
    m_chart->removeAllSeries();
    rescale();
}

QList<QList<QPointF>> TvkGraph::curves() const
{
    QList<QList<QPointF>> out;
    for (QAbstractSeries *s : m_chart->series())
        if (auto *l = qobject_cast<QLineSeries *>(s); l && !qobject_cast<QScatterSeries *>(s))
            out.append(l->points());
    return out;
}

void TvkGraph::focusInEvent(QFocusEvent *e)
{
    QWidget::focusInEvent(e);
    m_view->viewport()->update();
}

void TvkGraph::focusOutEvent(QFocusEvent *e)
{
    QWidget::focusOutEvent(e);
    m_view->viewport()->update();
}

QString TvkGraph::caption() const { return m_chart->title(); }
void TvkGraph::setCaption(const QString &c) { m_chart->setTitle(c); }

void TvkGraph::rescale()
{
    // With no points at all, the axes show 0 to 1 before padding.
    double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
    bool first = true;
    for (const auto &c : curves())
        for (const QPointF &pt : c) {
            if (first) {
                x0 = x1 = pt.x();
                y0 = y1 = pt.y();
                first = false;
            }
            x0 = std::min(x0, pt.x());
            x1 = std::max(x1, pt.x());
            y0 = std::min(y0, pt.y());
            y1 = std::max(y1, pt.y());
        }
    auto pad = [](double &lo, double &hi) {
        const double span = hi - lo;
        // A range is padded by 8 % of its span at each end; for example, x from 0 to 10 becomes
        // -0.8 to 10.8. A single value is padded by 10 % of its size but at least 1: all y = 5
        // gives 4 to 6, and y = 50 gives 45 to 55.
        const double m = span > 0 ? span * 0.08 : std::max(1.0, std::fabs(hi) * 0.1);
        lo -= m;
        hi += m;
    };
    pad(x0, x1);
    pad(y0, y1);
    // Round scale ends and steps (0, 25, 50 ... rather than -24, 63, 150 ...).
    const auto setAxis = [](const QList<QAbstractAxis *> &axes, double lo, double hi) {
        if (axes.isEmpty())
            return;
        axes.first()->setRange(lo, hi);
        if (auto *va = qobject_cast<QValueAxis *>(axes.first())) {
            va->setTickCount(5);
            // The tick count is set first so that applyNiceNumbers rounds the range and step for
            // about 5 ticks.
            va->applyNiceNumbers();
        }
    };
    setAxis(m_chart->axes(Qt::Horizontal), x0, x1);
    setAxis(m_chart->axes(Qt::Vertical), y0, y1);
}
