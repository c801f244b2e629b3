/*
 * A live trend plot with a bar above it (span chooser, pause and save buttons, cursor time) and a
 * table below it that gives each curve's minimum, mean, maximum and reading at the cursor. The
 * window always ends at the latest time given to setNow, or at the time of pausing while paused.
 * setCurves gives each unit its own value axis and each curve a legend series that holds no
 * points. redraw then asks each curve's series for points across the window at about one per pixel
 * column, keeps them in m_drawn, fits the axes and refreshes the table. The Traces item paints
 * m_drawn over the plot, and the mouse and arrow keys move a cursor that updates the table and the
 * view's accessible description.
 */
#include "ui/trend_chart.h"

#include "platform/file_io.h"
#include "ui/runtime.h"

#include <QAccessible>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyleOptionFocusRect>
#include <QTableWidget>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace ui {

using trend::Millis;

namespace {

constexpr Millis kMinute = 60 * 1000, kHour = 60 * kMinute;

// Colours that stay apart from each other on the white plot, in the order curves get them.
const QColor kColours[] = {
    QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28), QColor(0x2c, 0xa0, 0x2c),
    QColor(0xff, 0x7f, 0x0e), QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b),
    QColor(0xe3, 0x77, 0xc2), QColor(0x7f, 0x7f, 0x7f), QColor(0xbc, 0xbd, 0x22),
    QColor(0x17, 0xbe, 0xcf), QColor(0x00, 0x00, 0x80), QColor(0x80, 0x00, 0x00),
};

// The index wraps past the twelve colours, so curve 12 gets the same colour as curve 0.
QColor colourOf(int curve) { return kColours[curve % int(std::size(kColours))]; }

// Table columns.
enum Column { ColName, ColUnit, ColMin, ColMean, ColMax, ColCursor, ColCount };

} // namespace

// What one curve drew at the last redraw: its points in the window, as (milliseconds from
// the window's start, value), a failed reading as a value that is no number (16 bytes a point:
// a day's window holds some 2700 points per curve); and its value axis.
struct TrendChart::Drawn {
    // The x values are relative to m_drawnFrom, the window start at the last redraw; a failed
    // reading keeps its time with a NaN y.
    QList<QPointF> points;
    // An index into both m_valueAxes and m_units, shared by every curve with the same unit.
    int axis = 0;
};

namespace {

// The NaN y that marks a failed reading; both Traces::paint and pieces() split a curve at it.
constexpr double kBreak = std::numeric_limits<double>::quiet_NaN();

} // namespace

// The curves, painted over the plot area from the points of the last redraw: a polyline per
// piece between failed readings, a dot for a piece of one point; and the cursor's line.
// The plot takes the keyboard (its cursor moves with the arrow keys): while it has the focus
// it shows the style's focus mark, as every other control does.
class FocusMarkedChartView : public QChartView {
public:
    using QChartView::QChartView;

protected:
    // The chart paints first and the focus frame is drawn over it, inset by a pixel so that it
    // stays inside the viewport.
    void paintEvent(QPaintEvent *event) override
    {
        QChartView::paintEvent(event);
        if (!hasFocus())
            return;
        QPainter p(viewport());
        QStyleOptionFocusRect o;
        o.initFrom(this);
        o.rect = viewport()->rect().adjusted(1, 1, -2, -2);
        o.backgroundColor = palette().color(QPalette::Base);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &o, &p, this);
    }
    void focusInEvent(QFocusEvent *event) override
    {
        QChartView::focusInEvent(event);
        // Repaints at once so that the mark drawn by paintEvent appears without waiting for the
        // next redraw.
        viewport()->update();
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        QChartView::focusOutEvent(event);
        // Repaints so that the mark goes away as soon as the focus leaves.
        viewport()->update();
    }
};

// A child item of the chart that draws from the owner's m_drawn and m_cursor. It holds no data of
// its own.
class TrendChart::Traces : public QGraphicsItem {
public:
    explicit Traces(TrendChart *owner) : QGraphicsItem(owner->m_chart), m_owner(owner)
    {
        // A Z value of 100 paints the traces above the chart's other child items that have a lower
        // Z value.
        setZValue(100);
    }
    // The bounds follow the plot area, which moves when the widget is resized or the axes are laid
    // out again.
    QRectF boundingRect() const override { return m_owner->m_chart->plotArea(); }
    // Tells the scene that the bounding rectangle may have moved, so the old and the new areas are
    // repainted.
    void geometryChanged() { prepareGeometryChange(); }

    void paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        const QRectF plot = m_owner->m_chart->plotArea();
        const auto [t0, t1] = m_owner->window();
        // An empty plot or a window of zero length draws nothing, and this also keeps xScale from
        // dividing by zero.
        if (plot.isEmpty() || t1 <= t0)
            return;
        p->setClipRect(plot);
        // Pixels per millisecond: a 600-pixel plot over 5 minutes (300000 ms) gives 0.002, so a
        // point 150000 ms in lands 300 px from the left edge.
        const double xScale = plot.width() / double(t1 - t0);
        const auto x = [&](Millis t) { return plot.left() + double(t - t0) * xScale; };
        QPolygonF line;
        // A piece of a single point would draw nothing as a polyline, so it becomes a 4-px round
        // dot. The buffer is emptied in either case so the next piece starts fresh.
        const auto flush = [&](const QPen &pen) {
            if (line.size() == 1) {
                QPen dot = pen;
                dot.setWidthF(4);
                dot.setCapStyle(Qt::RoundCap);
                p->setPen(dot);
                p->drawPoint(line.front());
            } else if (line.size() > 1) {
                p->setPen(pen);
                p->drawPolyline(line);
            }
            line.clear();
        };
        for (int c = 0; c < m_owner->m_drawn->size(); ++c) {
            const Drawn &d = m_owner->m_drawn->at(c);
            const QValueAxis *axis = m_owner->m_valueAxes.value(d.axis);
            // A curve whose axis is missing or has no positive range is skipped, which keeps
            // yScale finite.
            if (!axis || axis->max() <= axis->min())
                continue;
            // For example, an axis from 0 to 50 on a plot 250 px tall gives 5 px per unit, so the
            // value 10 sits 50 px above the bottom.
            const double yScale = plot.height() / (axis->max() - axis->min());
            // A cosmetic pen one pixel wide: the raster engine draws it without the general
            // stroker, several times faster on a day's envelope of thousands of points.
            QPen pen(colourOf(c), 1);
            pen.setCosmetic(true);
            // A dense curve (about a point a pixel or more: a min/max envelope) is drawn
            // without antialiasing, which would only blur it and costs the most; a sparse one
            // keeps its smooth slopes.
            p->setRenderHint(QPainter::Antialiasing, d.points.size() < plot.width() / 2);
            for (const QPointF &pt : d.points) {
                if (std::isnan(pt.y())) {
                    // A failed reading ends the current piece; the next valid point starts a new
                    // one.
                    flush(pen);
                    continue;
                }
                line.append(QPointF(plot.left() + pt.x() * xScale,
                                    plot.bottom() - (pt.y() - axis->min()) * yScale));
            }
            // Draws the last piece in this curve's pen, so that no points carry over into the next
            // curve's colour.
            flush(pen);
        }
        // Switched off so that the cursor line is drawn without antialiasing whatever the last
        // curve set.
        p->setRenderHint(QPainter::Antialiasing, false);
        if (m_owner->m_cursor) {
            QPen pen(QColor(0x40, 0x40, 0x40), 1, Qt::DashLine);
            pen.setCosmetic(true);
            p->setPen(pen);
            // The cursor uses the same time-to-x mapping as the curves. The clip rectangle hides
            // it once the window has moved past it.
            const double cx = x(*m_owner->m_cursor);
            p->drawLine(QPointF(cx, plot.top()), QPointF(cx, plot.bottom()));
        }
    }

private:
    TrendChart *m_owner;
};

// m_drawn is created on the heap and deleted by the destructor. Everything else is parented to
// this widget, the chart or the layouts.
TrendChart::TrendChart(const Texts &texts, QWidget *parent)
    : QWidget(parent), m_texts(texts), m_drawn(new QList<Drawn>)
{
    m_chart = new QChart;
    m_chart->setMargins(QMargins(4, 4, 4, 4));
    m_chart->setBackgroundRoundness(0);
    m_chart->legend()->setAlignment(Qt::AlignTop);
    // Numbers as the chosen language writes them (QLocale's default follows the language).
    m_chart->setLocale(QLocale());
    m_chart->setLocalizeNumbers(true);
    m_timeAxis = new QDateTimeAxis;
    m_timeAxis->setTickCount(7);
    m_chart->addAxis(m_timeAxis, Qt::AlignBottom);

    m_view = new FocusMarkedChartView(m_chart);
    m_view->setAccessibleName(m_texts.chart);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setMinimumSize(480, 260);
    // Tracking on both the view and its viewport delivers MouseMove without a button held. The
    // filters then catch moves on the viewport and keys on the view.
    m_view->setMouseTracking(true);
    m_view->viewport()->setMouseTracking(true);
    m_view->setFocusPolicy(Qt::StrongFocus);
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    // Created after m_chart, because the item makes the chart its parent item.
    m_traces = new Traces(this);
    // A resize, or a change in the legend or axes, moves the plot area, and the traces must follow
    // it.
    connect(m_chart, &QChart::plotAreaChanged, this, [this] {
        m_traces->geometryChanged();
        m_traces->update();
    });

    m_spans = new QComboBox;
    // Spans under an hour are labelled in minutes (15 * kMinute gives 15), the others in hours (6
    // * kHour gives 6). Each item's data holds the span in ms.
    for (Millis span : windowSpans())
        m_spans->addItem(span < kHour ? m_texts.minutes.arg(span / kMinute)
                                      : m_texts.hours.arg(span / kHour),
                         QVariant::fromValue(span));
    // If m_span is not in the list, the index is -1 and no item is selected.
    m_spans->setCurrentIndex(int(windowSpans().indexOf(m_span)));
    connect(m_spans, &QComboBox::currentIndexChanged, this, [this](int i) {
        // The change of index that setWindowSpan makes itself comes back here, but returns early
        // because the span equals m_span by then.
        if (i >= 0)
            setWindowSpan(m_spans->itemData(i).toLongLong());
    });
    auto *spanLabel = new QLabel(m_texts.window);
    // The buddy lets the label's mnemonic move the focus to the chooser.
    spanLabel->setBuddy(m_spans);
    m_pause = new QPushButton(m_texts.pause);
    connect(m_pause, &QPushButton::clicked, this, [this] { setPaused(!m_paused); });
    m_save = new QPushButton(m_texts.savePicture);
    connect(m_save, &QPushButton::clicked, this, &TrendChart::chooseSavePath);
    m_cursorLabel = new QLabel;

    auto *bar = new QHBoxLayout;
    bar->addWidget(spanLabel);
    bar->addWidget(m_spans);
    bar->addWidget(m_pause);
    bar->addWidget(m_save);
    bar->addStretch(1);
    bar->addWidget(m_cursorLabel);

    m_table = new QTableWidget(0, ColCount);
    m_table->setHorizontalHeaderLabels({m_texts.value, m_texts.unit, m_texts.min, m_texts.mean,
                                        m_texts.max, m_texts.atCursor});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    // The table never takes the focus, so Tab passes it by and the arrow keys stay with the plot.
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->setMaximumHeight(150);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addLayout(bar);
    // A stretch of 1 gives the plot all the spare height; the table is capped at 150 px.
    lay->addWidget(m_view, 1);
    lay->addWidget(m_table);
}

TrendChart::~TrendChart() { delete m_drawn; }

// The only spans that setWindowSpan accepts, in the order the chooser lists them.
QList<Millis> TrendChart::windowSpans()
{
    return {kMinute, 5 * kMinute, 15 * kMinute, 30 * kMinute, kHour, 6 * kHour, 24 * kHour};
}

// Drops and deletes the old legend series and axes, then rebuilds everything. m_curves, m_legend,
// m_drawn and the table rows stay parallel, so index c gives a curve its colour, row and drawn
// points.
void TrendChart::setCurves(const QList<TrendCurve> &curves)
{
    for (QLineSeries *s : std::as_const(m_legend)) {
        m_chart->removeSeries(s);
        delete s;
    }
    m_legend.clear();
    for (QValueAxis *a : std::as_const(m_valueAxes)) {
        m_chart->removeAxis(a);
        delete a;
    }
    m_valueAxes.clear();
    m_units.clear();
    m_curves = curves;
    m_drawn->clear();

    for (int c = 0; c < m_curves.size(); ++c) {
        const TrendCurve &curve = m_curves[c];
        // Curves with the same unit share an axis. For units "V", "A", "V", axis 0 is on the left,
        // axis 1 is on the right, and the third curve uses axis 0.
        qsizetype axis = m_units.indexOf(curve.unit);
        if (axis < 0) {
            // One value axis per unit, in turn on the left and on the right.
            axis = m_units.size();
            m_units.append(curve.unit);
            auto *a = new QValueAxis;
            a->setTitleText(curve.unit);
            a->setTickCount(6);
            m_chart->addAxis(a, axis % 2 ? Qt::AlignRight : Qt::AlignLeft);
            m_valueAxes.append(a);
        }
        // This series never receives points: it only gives the legend an entry with the curve's
        // name and colour, and the plotting is left to Traces.
        auto *legend = new QLineSeries;
        legend->setName(curve.unit.isEmpty() ? curve.name
                                             : QStringLiteral("%1 [%2]").arg(curve.name, curve.unit));
        legend->setPen(QPen(colourOf(c), 2));
        m_chart->addSeries(legend);
        legend->attachAxis(m_timeAxis);
        legend->attachAxis(m_valueAxes[axis]);
        m_legend.append(legend);
        m_drawn->append(Drawn{{}, int(axis)});
    }
    // Many curves: the table below names them in their colours, the plot keeps its height.
    m_chart->legend()->setVisible(m_curves.size() <= 10);
    // Every cell gets an item now, because item() returns null for an empty cell and the later
    // setText calls depend on these items.
    m_table->setRowCount(int(m_curves.size()));
    for (int c = 0; c < m_curves.size(); ++c) {
        for (int col = 0; col < ColCount; ++col)
            m_table->setItem(c, col, new QTableWidgetItem);
        m_table->item(c, ColName)->setText(m_curves[c].name);
        m_table->item(c, ColName)->setForeground(colourOf(c));
        m_table->item(c, ColUnit)->setText(m_curves[c].unit);
    }
    m_table->setVisible(!m_curves.isEmpty());
    // Fills m_drawn and the axis ranges for the new curves.
    redraw();
}

int TrendChart::curveCount() const { return int(m_curves.size()); }

void TrendChart::setWindowSpan(Millis span)
{
    const qsizetype i = windowSpans().indexOf(span);
    if (i < 0 || span == m_span)
        return;
    // m_span is set before the chooser is updated, so the signal that comes back finds the span
    // unchanged and stops.
    m_span = span;
    m_spans->setCurrentIndex(int(i));
    redraw();
}

Millis TrendChart::windowSpan() const { return m_span; }

void TrendChart::setNow(Millis now)
{
    m_now = now;
    // While paused the window ends at m_pausedEnd, so a new time changes nothing on the screen
    // until the plot is resumed.
    if (!m_paused)
        redraw();
}

void TrendChart::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    // Freezes the window at the latest time. On resume the value is not used, because window()
    // goes back to m_now.
    m_pausedEnd = m_now;
    m_pause->setText(paused ? m_texts.resume : m_texts.pause);
    redraw();
    emit pausedChanged(paused);
}

bool TrendChart::isPaused() const { return m_paused; }

std::pair<Millis, Millis> TrendChart::window() const
{
    const Millis end = m_paused ? m_pausedEnd : m_now;
    // For example, with now at 3600000 and a 5-minute span, the window is [3300000, 3600000].
    return {end - m_span, end};
}

int TrendChart::columns() const
{
    const int plotWidth = int(m_chart->plotArea().width());
    // Before layout the plot area has no width, so the view width minus 120 stands in for it, with
    // at least 50 columns. A view 500 px wide gives 380.
    return std::max(plotWidth > 0 ? plotWidth : m_view->width() - 120, 50);
}

void TrendChart::redraw()
{
    const auto [t0, t1] = window();
    // Kept so that pieces() can turn the relative x values back into absolute times.
    m_drawnFrom = t0;
    const int cols = columns();
    // Each unit's value range over what its curves show.
    QList<std::pair<double, double>> ranges(m_units.size(), {0.0, 0.0});
    QList<bool> seen(m_units.size(), false);
    for (int c = 0; c < m_curves.size(); ++c) {
        Drawn &d = (*m_drawn)[c];
        const QList<trend::Point> points = m_curves[c].series
                                               ? m_curves[c].series->points(t0, t1, cols)
                                               : QList<trend::Point>{};
        d.points.clear();
        d.points.reserve(points.size());
        auto &[lo, hi] = ranges[d.axis];
        for (const trend::Point &p : points) {
            d.points.append(QPointF(double(p.time - t0), p.gap ? kBreak : p.value));
            if (p.gap)
                continue;
            // The first valid value on an axis seeds both ends, so the starting 0.0 never widens
            // the range.
            if (!seen[d.axis]) {
                lo = hi = p.value;
                seen[d.axis] = true;
            }
            lo = std::min(lo, p.value);
            hi = std::max(hi, p.value);
        }
    }
    for (int a = 0; a < m_valueAxes.size(); ++a) {
        auto [lo, hi] = ranges[a];
        // An axis with no valid reading shows 0 to 1.
        if (!seen[a]) {
            lo = 0;
            hi = 1;
        }
        // The margin is 5% of the range. A flat curve uses 5% of its value, but at least 1: all
        // values at 200 give 190 to 210, and all at 0 give -1 to 1.
        const double margin = hi > lo ? (hi - lo) * 0.05 : std::max(1.0, std::fabs(hi) * 0.05);
        QValueAxis *axis = m_valueAxes[a];
        // The axis is laid out again only when its range changes (most passes leave it).
        if (lo - margin >= axis->min() && hi + margin <= axis->max()
            && (hi - lo) + 2 * margin >= 0.5 * (axis->max() - axis->min()))
            continue;
        axis->setRange(lo - margin, hi + margin);
        // Qt's applyNiceNumbers may widen the minimum and maximum and change the tick count, so
        // the step is measured afterwards.
        axis->applyNiceNumbers();
        // As many decimals as the step between ticks needs, no more.
        const double step = (axis->max() - axis->min()) / std::max(1, axis->tickCount() - 1);
        // A step of 0.2 gives ceil(0.699) = 1 decimal, a step of 0.01 gives 2, and a step of 10
        // gives -1, clamped to 0. The 1e-9 keeps an exact power of ten from gaining an extra
        // decimal through rounding error.
        const int decimals = step > 0 ? std::clamp(int(std::ceil(-std::log10(step) - 1e-9)), 0, 6) : 0;
        const QString format = QStringLiteral("%.%1f").arg(decimals);
        // Set only when the format changes, since setting it makes the axis lay out its labels
        // again.
        if (axis->labelFormat() != format)
            axis->setLabelFormat(format);
    }
    // Seconds are shown for spans up to an hour, where ticks fall less than a minute apart.
    m_timeAxis->setFormat(m_span <= kHour ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
    m_timeAxis->setRange(QDateTime::fromMSecsSinceEpoch(t0), QDateTime::fromMSecsSinceEpoch(t1));
    m_traces->geometryChanged();
    m_traces->update();
    updateTable();
}

// Seven significant digits in the current locale's number format.
QString TrendChart::number(double v) const { return QLocale().toString(v, 'g', 7); }

void TrendChart::setCursorTime(std::optional<Millis> time)
{
    m_cursor = time;
    // Only the cursor line and the table change, so the points are not fetched again.
    m_traces->update();
    updateTable();
}

std::optional<Millis> TrendChart::cursorTime() const { return m_cursor; }

QString TrendChart::cursorTimeText() const
{
    if (!m_cursor)
        return {};
    return QStringLiteral("%1: %2").arg(
        m_texts.time, QDateTime::fromMSecsSinceEpoch(*m_cursor).toString(QStringLiteral("HH:mm:ss")));
}

QString TrendChart::cursorReading(int curve) const
{
    // No cursor, a curve index out of range or a curve with no series gives an empty cell.
    if (!m_cursor || curve < 0 || curve >= m_curves.size() || !m_curves[curve].series)
        return {};
    // Near enough: the width of a few pixel columns, and never less than two seconds (the
    // polling screens read about once a second).
    const Millis tolerance = std::max<Millis>(2000, 3 * m_span / columns());
    const std::optional<trend::Reading> r = m_curves[curve].series->near(*m_cursor, tolerance);
    if (!r || r->samples == 0)
        return m_texts.noReading;
    // Several samples near the cursor that differ are shown as "min … max".
    if (r->min == r->max)
        return number(r->min);
    return QStringLiteral("%1 \u2026 %2").arg(number(r->min), number(r->max));
}

// Returns an empty list when there is no series or no sample, and callers read it with value(k),
// which gives empty strings.
QStringList TrendChart::statsTexts(int curve) const
{
    if (curve < 0 || curve >= m_curves.size() || !m_curves[curve].series)
        return {};
    const auto [t0, t1] = window();
    const trend::Stats s = m_curves[curve].series->stats(t0, t1);
    if (!s.samples)
        return {};
    return {number(s.min), number(s.mean), number(s.max)};
}

void TrendChart::updateTable()
{
    m_cursorLabel->setText(cursorTimeText());
    // What the plot shows, as text for a screen reader: each curve's minimum, mean and
    // maximum over the window, and its reading at the cursor.
    QStringList said;
    if (!cursorTimeText().isEmpty())
        said << cursorTimeText();
    for (int c = 0; c < m_curves.size() && c < m_table->rowCount(); ++c) {
        const QStringList s = statsTexts(c);
        // ColMin, ColMean and ColMax are adjacent in the enum, so k steps through them in the same
        // order as statsTexts.
        for (int k = 0; k < 3; ++k)
            m_table->item(c, ColMin + k)->setText(s.value(k));
        m_table->item(c, ColCursor)->setText(cursorReading(c));
        QString line = QStringLiteral("%1: %2 %3, %4 %5, %6 %7")
                           .arg(m_curves[c].name, m_texts.min, s.value(0), m_texts.mean, s.value(1),
                                m_texts.max, s.value(2));
        if (m_cursor)
            line += QStringLiteral(", %1 %2").arg(m_texts.atCursor, cursorReading(c));
        if (!m_curves[c].unit.isEmpty())
            line += QStringLiteral(" (%1)").arg(m_curves[c].unit);
        said << line;
    }
    const QString description = said.join(QStringLiteral("; "));
    // Set, and announced, only when the text changes, since the table is refreshed on every
    // redraw.
    if (description != m_view->accessibleDescription()) {
        m_view->setAccessibleDescription(description);
        // The event is only built while an assistive tool is listening.
        if (QAccessible::isActive()) {
            QAccessibleEvent changed(m_view, QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&changed);
        }
    }
}

// A step is the time one pixel column covers: 5 minutes over 600 columns is 500 ms, or 5 s with
// Shift. With no cursor yet, the cursor starts from the middle of the window, and it never leaves
// the window.
void TrendChart::moveCursor(int cols)
{
    const auto [t0, t1] = window();
    const Millis step = std::max<Millis>(1, (t1 - t0) / columns());
    const Millis from = m_cursor.value_or(t0 + (t1 - t0) / 2);
    setCursorTime(std::clamp(from + cols * step, t0, t1));
}

bool TrendChart::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove && watched == m_view->viewport()) {
        const auto *me = static_cast<QMouseEvent *>(event);
        // Viewport pixels go to scene coordinates and then to chart coordinates, the same space as
        // plotArea().
        const QPointF at = m_chart->mapFromScene(m_view->mapToScene(me->position().toPoint()));
        const QRectF plot = m_chart->plotArea();
        if (plot.width() > 0 && plot.contains(at)) {
            const auto [t0, t1] = window();
            // A linear mapping: a pointer 150 px into a 600-px plot over [0, 300000] gives 75000.
            setCursorTime(t0 + Millis((at.x() - plot.left()) / plot.width() * double(t1 - t0)));
        }
    } else if (event->type() == QEvent::KeyPress && watched == m_view) {
        const auto *ke = static_cast<QKeyEvent *>(event);
        const int step = ke->modifiers() & Qt::ShiftModifier ? 10 : 1;
        switch (ke->key()) {
        case Qt::Key_Left:
            moveCursor(-step);
            // The key is consumed, so the view does not also scroll.
            return true;
        case Qt::Key_Right:
            moveCursor(step);
            return true;
        case Qt::Key_Home:
            setCursorTime(window().first);
            return true;
        case Qt::Key_End:
            setCursorTime(window().second);
            return true;
        case Qt::Key_Escape:
            // Escape is only taken when there is a cursor to clear; otherwise it passes on to the
            // parent.
            if (m_cursor) {
                setCursorTime(std::nullopt);
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TrendChart::chooseSavePath()
{
    QString path;
    // A result of zero or below means nothing was chosen, so nothing is saved.
    if (FileSelectPopupEx({}, QStringLiteral("*.png"), {}, m_texts.savePicture, true, &path) <= 0)
        return;
    if (!path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        path += QLatin1String(".png");
    QString why;
    if (!savePicture(path, &why))
        WarningPopup(m_texts.saveFailed, QStringLiteral("%1\n%2").arg(path, why));
}

// The PNG is made in memory first, so a failed encoding never touches the file. Only the view is
// grabbed, without the bar and the table; fileio::saveFile reports its own failure in why.
bool TrendChart::savePicture(const QString &path, QString *why)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!m_view->grab().save(&buffer, "PNG")) {
        if (why)
            *why = QStringLiteral("the picture could not be made");
        return false;
    }
    return fileio::saveFile(path, png, why);
}

// Rebuilds absolute times from m_drawnFrom and splits at the NaN breaks: y values 1, NaN, 2, 3
// give two pieces, [p0] and [p2, p3].
QList<QList<QPointF>> TrendChart::pieces(int curve) const
{
    QList<QList<QPointF>> out;
    if (curve < 0 || curve >= m_drawn->size())
        return out;
    const double from = double(m_drawnFrom);
    bool open = false;
    for (const QPointF &p : m_drawn->at(curve).points) {
        if (std::isnan(p.y())) {
            open = false;
            continue;
        }
        if (!open)
            out.append(QList<QPointF>());
        out.back().append(QPointF(from + p.x(), p.y()));
        open = true;
    }
    return out;
}

// Gathers the visible text items of the chart's scene, such as axis labels and titles, in the
// order items() returns them.
QStringList TrendChart::axisTexts() const
{
    QStringList out;
    if (!m_view->scene())
        return out;
    for (QGraphicsItem *item : m_view->scene()->items())
        if (auto *t = dynamic_cast<QGraphicsTextItem *>(item); t && t->isVisible())
            out.append(t->toPlainText());
    return out;
}

} // namespace ui
