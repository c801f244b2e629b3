/*
 * Runs a polling screen's trend window, from the Trend button to the chart. A button callback
 * calls openTrend, which on commit finds the window among the panel widget's children or makes
 * one. Each pass of the screen reaches addPass, which turns it into readings with the screen's
 * ReadingsOf function, appends every value to its series (a gap where there is no reading), writes
 * a log row when logging and moves the chart on. m_series, m_values and the list rows share one
 * index; the ticked rows pick the plotted curves, and a one-second timer moves the chart's time on
 * while no pass arrives.
 */
#include "screens/monitoring/trend_window.h"

#include "screens/monitoring/internal.h"
#include "screens/monitoring/monitoring.h"

#include "ui/runtime.h"
#include "ui/trend_chart.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// Button callbacks: only the panel and the event are used.
int trend_open_network(int panel, const char *, int event, void *, int, int)
{
    return mon::openTrend(panel, event, mon::networkMeasured, mon::networkReadings);
}

int trend_open_energy(int panel, const char *, int event, void *, int, int)
{
    return mon::openTrend(panel, event, mon::energyMeasured, mon::energyReadings);
}

int trend_open_status(int panel, const char *, int event, void *, int, int)
{
    return mon::openTrend(panel, event, mon::statusMeasured, mon::statusReadings);
}

namespace mon {

namespace {

ui::TrendChart::Texts chartTexts()
{
    ui::TrendChart::Texts t;
    t.window = kit::text(871, "Time window");
    t.minutes = kit::text(872, "%1 min");
    t.hours = kit::text(873, "%1 h");
    t.pause = kit::text(874, "Pause");
    t.resume = kit::text(875, "Resume");
    t.savePicture = kit::text(876, "Save as PNG...");
    t.value = kit::text(877, "Value");
    t.unit = kit::text(878, "Unit");
    t.min = kit::text(879, "Minimum");
    t.mean = kit::text(880, "Mean");
    t.max = kit::text(881, "Maximum");
    t.atCursor = kit::text(882, "At cursor");
    t.time = kit::text(883, "Time");
    t.noReading = kit::text(893, "No reading");
    t.saveFailed = kit::text(884, "The picture could not be saved");
    t.chart = kit::text(897, "Chart");
    return t;
}

} // namespace

int openTrend(int panel, int event, QList<Measured> (*values)(int panel), ReadingsOf readingsOf)
{
    // values(panel) is read on every commit, but an existing window keeps the list it was made
    // with.
    if (event == EVENT_COMMIT)
        TrendWindow::open(panel, GetPanelAttribute(panel, ATTR_TITLE).toString(), values(panel),
                          readingsOf);
    return 0;
}

TrendWindow *TrendWindow::open(int panel, const QString &screenTitle, const QList<Measured> &values,
                               ReadingsOf readingsOf)
{
    // An existing window is reused; the title, values and readingsOf passed in are then unused.
    TrendWindow *w = of(panel);
    if (!w) {
        QWidget *owner = PanelWidget(panel);
        if (!owner)
            return nullptr;
        // As a child of the panel widget with Qt::Window it is a top-level window that is deleted
        // with the panel.
        w = new TrendWindow(panel, screenTitle, values, readingsOf, owner);
    }
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

TrendWindow *TrendWindow::of(int panel)
{
    // The window is a child of its screen's panel window: it goes with it, and a handle that
    // names another panel by now finds that panel's window, never this one.
    QWidget *owner = PanelWidget(panel);
    if (!owner)
        return nullptr;
    // Only direct children are searched, and the first TrendWindow found is returned.
    for (QObject *child : owner->children())
        if (auto *w = dynamic_cast<TrendWindow *>(child))
            return w;
    return nullptr;
}

TrendWindow::TrendWindow(int panel, const QString &screenTitle, const QList<Measured> &values,
                         ReadingsOf readingsOf, QWidget *parent)
    : QWidget(parent, Qt::Window), m_panel(panel), m_values(values), m_readingsOf(readingsOf),
      m_series(size_t(values.size()))
{
    setWindowTitle(QStringLiteral("%1 \u2013 %2").arg(kit::text(870, "Trend"), screenTitle));

    m_list = new QListWidget;
    for (const Measured &m : m_values) {
        auto *item = new QListWidgetItem(m.unit.isEmpty() ? m.name
                                                          : QStringLiteral("%1 [%2]").arg(m.name, m.unit));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        m_list->addItem(item);
    }
    m_list->setMinimumWidth(200);
    // Any check box change rebuilds the chart's whole curve list from the ticked rows.
    connect(m_list, &QListWidget::itemChanged, this, [this] { curvesChanged(); });
    auto *listCaption = new QLabel(kit::text(890, "Measured values"));
    listCaption->setBuddy(m_list);

    m_logButton = new QPushButton(kit::text(885, "Log to file..."));
    connect(m_logButton, &QPushButton::clicked, this, [this] { logClicked(); });
    m_status = new QLabel;
    m_status->setWordWrap(true);

    m_chart = new ui::TrendChart(chartTexts());

    auto *side = new QVBoxLayout;
    side->addWidget(listCaption);
    side->addWidget(m_list, 1);
    side->addWidget(m_logButton);
    side->addWidget(m_status);
    auto *lay = new QHBoxLayout(this);
    lay->addLayout(side);
    lay->addWidget(m_chart, 1);
    resize(1100, 640);

    // The window follows the time also while no pass comes (a screen frozen by a failed read).
    m_clock = new QTimer(this);
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, [this] {
        const trend::Millis now = trendNow();
        // Steps in only when no pass came for a second: with a last pass at 10 000 ms, a tick at
        // 10 500 does nothing and a tick at 11 200 moves the chart to 11 200.
        if (now - m_lastPass >= 1000 && isVisible())
            m_chart->setNow(now);
    });
    m_clock->start();
    m_chart->setNow(trendNow());
}

void TrendWindow::addPass(trend::Millis time, const PassOutcome &pass)
{
    // A null readingsOf, or a nullopt from it for another poll's pass, leaves the series, the log
    // and the chart untouched.
    if (const std::optional<Readings> r = m_readingsOf ? m_readingsOf(pass) : std::nullopt)
        addPass(time, *r);
}

void TrendWindow::addPass(trend::Millis time, const Readings &readings)
{
    for (int i = 0; i < m_values.size(); ++i) {
        // value() gives nullopt past the end, so readings shorter than m_values add gaps for the
        // remaining values.
        const std::optional<double> v = readings.value(i);
        if (v)
            m_series[size_t(i)].add(time, *v);
        else
            m_series[size_t(i)].addGap(time);
    }
    m_lastPass = time;
    // The full readings are passed; writeLogRow picks the logged columns out of them.
    if (isLogging())
        writeLogRow(time, readings);
    // The series record even while hidden; showEvent brings the chart up to date when the window
    // is shown again.
    if (isVisible())
        m_chart->setNow(time);
}

void TrendWindow::closeEvent(QCloseEvent *event)
{
    // Closed, the window stops its log (the file is complete) and hides; it goes on recording,
    // so that opened again it shows the screen's past.
    stopLog();
    // The base handler hides the window; the series stay and keep filling through addPass.
    QWidget::closeEvent(event);
}

// Escape closes the window, as it closes every screen; the chart takes it first to clear its
// cursor.
void TrendWindow::keyPressEvent(QKeyEvent *event)
{
    // Only an unmodified Escape closes the window; any other key goes to QWidget.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TrendWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Catches up with the time that passed while the window was hidden.
    m_chart->setNow(trendNow());
}

void TrendWindow::setTicked(int value, bool ticked)
{
    // An index out of range has no item and is ignored.
    if (QListWidgetItem *item = m_list->item(value))
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

bool TrendWindow::isTicked(int value) const
{
    const QListWidgetItem *item = m_list->item(value);
    return item && item->checkState() == Qt::Checked;
}

QList<int> TrendWindow::ticked() const
{
    QList<int> out;
    for (int i = 0; i < m_list->count(); ++i)
        if (isTicked(i))
            out.append(i);
    return out;
}

void TrendWindow::curvesChanged()
{
    QList<ui::TrendCurve> curves;
    // Each curve points at the series itself, so later passes show up without building the curves
    // again.
    for (int i : ticked())
        curves.append({&m_series[size_t(i)], m_values[i].name, m_values[i].unit});
    m_chart->setCurves(curves);
}

} // namespace mon
