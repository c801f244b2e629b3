// The trend window of the polling screens against the simulated device: the values ticked are
// plotted as the screen polls, a failed read breaks the line, the chart is saved as a picture,
// numbers follow the language's decimal separator, and the window goes with its screen.
#include "tests/monitoring/monfixture.h"

#include "screens/monitoring/monitoring.h"
#include "screens/monitoring/trend_window.h"
#include "ui/runtime.h"
#include "ui/trend_chart.h"

#include <QAccessible>
#include <QApplication>
#include <QChartView>
#include <QFile>
#include <QPushButton>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>

using namespace montest;

namespace {

// Passes a second apart, whatever the machine's speed.
trend::Millis g_fakeNow = 0;
trend::Millis fakeClock() { return g_fakeNow += 1000; }

class Trend : public MonFixture {
protected:
    void SetUp() override
    {
        MonFixture::SetUp();
        g_fakeNow = 1'800'000'000'000;
        mon::setTrendClock(fakeClock);
    }
    void TearDown() override
    {
        mon::setTrendClock(nullptr);
        MonFixture::TearDown();
    }

    int openNetwork()
    {
        commit(TVK_parametros_red, origin, "PRINCIPAL_PARAMETROS");
        const int p = panelParametros;
        SetCtrlAttribute(p, "PARAMETROS_TIMER", ATTR_ENABLED, false); // only the test ticks
        return p;
    }
    void poll(int p) { tick(TVK_new_datos_timeloop, p, "PARAMETROS_TIMER"); }
    mon::TrendWindow *trendOf(int p, testsupport::Callback open, const char *button)
    {
        commit(open, p, button);
        mon::TrendWindow *w = mon::TrendWindow::of(p);
        if (w)
            w->chart()->setWindowSpan(60 * 1000);
        return w;
    }
    static QList<double> values(const QList<QPointF> &piece)
    {
        QList<double> out;
        for (const QPointF &pt : piece)
            out.append(pt.y());
        return out;
    }
};

TEST_F(Trend, NetworkValuesTickedArePlottedAndAFailedReadBreaksTheLine)
{
    const int p = openNetwork();
    mon::TrendWindow *w = trendOf(p, trend_open_network, "PARAMETROS_TREND");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->valueCount(), 30);
    EXPECT_EQ(w->values()[0].name, "V1");
    EXPECT_EQ(w->values()[0].unit, "V");
    EXPECT_EQ(w->values()[7].name, "I2");
    EXPECT_EQ(w->values()[7].unit, "A");
    EXPECT_EQ(w->values()[26].unit, ""); // the frequency is shown without a unit
    EXPECT_EQ(GetCtrlAttribute(p, "PARAMETROS_TREND", ATTR_LABEL_TEXT).toString(), L(870));

    w->setTicked(0, true);
    w->setTicked(7, true);
    ASSERT_EQ(w->chart()->curveCount(), 2);

    // Values above 1000 stay in their base unit in the trend (the screen shows kV).
    const float volts[] = {231.0f, 232.5f, 1500.0f};
    for (float v : volts) {
        sim->setF32(6, v);
        sim->setF32(6 + 2 * 7, 4.25f);
        poll(p);
    }
    auto pieces = w->chart()->pieces(0);
    ASSERT_EQ(pieces.size(), 1);
    EXPECT_EQ(values(pieces[0]), (QList<double>{231.0, 232.5, 1500.0}));
    EXPECT_EQ(text(p, "PARAMETROS_UNIDAD_0"), "kV");
    EXPECT_EQ(values(w->chart()->pieces(1)[0]), (QList<double>{4.25, 4.25, 4.25}));
    // Values not ticked are recorded all the same: ticked later, their past shows.
    EXPECT_EQ(w->series(1).entryCount(), 3);

    // A read fails: the trend gets a gap; the next pass's reading starts a new piece of line.
    faultAfter(0, sim::Fault::Silence);
    poll(p);
    const trend::Millis failedAt = g_fakeNow;
    sim->setF32(6, 240.0f);
    poll(p);
    pieces = w->chart()->pieces(0);
    ASSERT_EQ(pieces.size(), 2);
    EXPECT_EQ(values(pieces[1]), (QList<double>{240.0}));
    EXPECT_LT(pieces[0].last().x(), double(failedAt));
    EXPECT_GT(pieces[1].first().x(), double(failedAt));

    // Min, mean and max over the window, and the cursor's readings.
    EXPECT_EQ(w->chart()->statsTexts(0), (QStringList{"231", "550.875", "1500"}));
    w->chart()->setCursorTime(failedAt);
    EXPECT_EQ(w->chart()->cursorReading(0), L(893));
    w->chart()->setCursorTime(failedAt - 1000);
    EXPECT_EQ(w->chart()->cursorReading(0), "1500");

    // Closed, it goes on recording; opened again, it shows the past.
    ASSERT_TRUE(w->close());
    poll(p);
    EXPECT_EQ(w->series(0).entryCount(), 6); // five readings and the gap
    EXPECT_EQ(trendOf(p, trend_open_network, "PARAMETROS_TREND"), w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->chart()->pieces(0).size(), 2);

    // The window goes with its screen.
    QPointer<mon::TrendWindow> alive(w);
    commit(TVK_new_Terminar_Tomadatos, p, "PARAMETROS_SALIR");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(mon::TrendWindow::of(p), nullptr);
}

TEST_F(Trend, KeyboardAndMouseMoveTheCursorAlongTheTime)
{
    const int p = openNetwork();
    mon::TrendWindow *w = trendOf(p, trend_open_network, "PARAMETROS_TREND");
    ASSERT_NE(w, nullptr);
    w->setTicked(0, true);
    for (float v : {100.0f, 200.0f, 300.0f}) {
        sim->setF32(6, v);
        poll(p);
    }
    ui::TrendChart *chart = w->chart();
    chart->setCursorTime(chart->window().second);
    EXPECT_EQ(chart->cursorReading(0), "300");
    QChartView *view = chart->view();
    // Leftwards one pixel column a press, ten with Shift: well back to the first reading.
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier);
    ASSERT_TRUE(chart->cursorTime());
    EXPECT_LT(*chart->cursorTime(), chart->window().second - 1500);
    EXPECT_EQ(chart->cursorTimeText().isEmpty(), false);
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(chart->cursorTime());

    // The mouse over the plot puts the cursor where it points.
    w->resize(1000, 600);
    QApplication::processEvents();
    chart->redraw();
    const QRectF plot = chart->chart()->plotArea();
    ASSERT_GT(plot.width(), 100);
    const QPoint right = view->mapFromScene(chart->chart()->mapToScene(
        QPointF(plot.right() - 1, plot.center().y())));
    QMouseEvent move(QEvent::MouseMove, QPointF(right), view->viewport()->mapToGlobal(QPointF(right)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    ASSERT_TRUE(chart->cursorTime());
    EXPECT_NEAR(double(*chart->cursorTime()), double(chart->window().second), 1000.0);
    EXPECT_EQ(chart->cursorReading(0), "300");

    // To a screen reader the plot is named and says what it shows: each curve's figures over
    // the window and its reading at the cursor.
    QAccessibleInterface *plotItem = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(plotItem, nullptr);
    EXPECT_FALSE(plotItem->text(QAccessible::Name).isEmpty());
    const QString said = plotItem->text(QAccessible::Description);
    EXPECT_TRUE(said.contains(w->values()[0].name) && said.contains("300")) << said.toStdString();
    EXPECT_EQ(view->focusPolicy(), Qt::StrongFocus);

    // Escape clears the cursor first; with none, it closes the window as it closes a screen.
    w->show();
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(chart->cursorTime());
    EXPECT_TRUE(w->isVisible());
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
}

TEST_F(Trend, EnergyCountersInTheirBaseUnits)
{
    sim->setF32(66, 2500.0f); // shown as 2.5 MWh
    commit(TVK_new_Energia, origin, "PRINCIPAL_ENERGIA");
    const int p = panelEnergia;
    SetCtrlAttribute(p, "ENERGIA_TIMER", ATTR_ENABLED, false);
    mon::TrendWindow *w = trendOf(p, trend_open_energy, "ENERGIA_TREND");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->valueCount(), 9);
    EXPECT_EQ(w->values()[0].name, GetCtrlAttribute(p, "ENERGIA_VALOR_0", ATTR_LABEL_TEXT).toString());
    EXPECT_EQ(w->values()[0].unit, "kWh");
    EXPECT_EQ(w->values()[4].unit, "kVAh");
    w->setTicked(0, true);
    tick(TVK_new_energia_timeloop, p, "ENERGIA_TIMER");
    EXPECT_EQ(text(p, "ENERGIA_UNIDAD_0"), "MWh");
    EXPECT_EQ(values(w->chart()->pieces(0)[0]), (QList<double>{2500.0}));
}

TEST_F(Trend, SavedAsAPictureThroughTheFileChooser)
{
    const int p = openNetwork();
    mon::TrendWindow *w = trendOf(p, trend_open_network, "PARAMETROS_TREND");
    ASSERT_NE(w, nullptr);
    w->setTicked(0, true);
    poll(p);
    poll(p);
    QTemporaryDir dir;
    const QString path = dir.filePath("trend"); // the extension is added
    popups->answer = [&](const ui::PopupRequest &r) {
        ui::PopupAnswer a;
        if (r.kind == ui::PopupKind::FileSelect)
            a.text = path;
        return a;
    };
    QPushButton *save = nullptr;
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == L(876))
            save = b;
    ASSERT_NE(save, nullptr);
    save->click();
    QImage picture(path + ".png");
    EXPECT_FALSE(picture.isNull());
    EXPECT_GT(picture.width(), 300);

    // A folder in the way: refused with a message, nothing written.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.png"));
    QString why;
    EXPECT_FALSE(w->chart()->savePicture(dir.filePath("taken.png"), &why));
    EXPECT_FALSE(why.isEmpty());
}

TEST_F(Trend, GermanNumbersOnTheAxisAndAtTheCursor)
{
    useLanguage(3);
    const int p = openNetwork();
    mon::TrendWindow *w = trendOf(p, trend_open_network, "PARAMETROS_TREND");
    ASSERT_NE(w, nullptr);
    w->setTicked(0, true);
    for (float v : {230.25f, 230.5f, 230.75f}) {
        sim->setF32(6, v);
        poll(p);
    }
    w->resize(1000, 600);
    QApplication::processEvents();
    w->chart()->redraw();
    QApplication::processEvents();
    const QStringList axis = w->chart()->axisTexts();
    bool comma = false;
    for (const QString &t : axis) {
        EXPECT_FALSE(QRegularExpression("^-?[0-9]+\\.[0-9]+$").match(t).hasMatch()) << t.toStdString();
        comma = comma || QRegularExpression("^-?[0-9]+,[0-9]+$").match(t).hasMatch();
    }
    EXPECT_TRUE(comma) << axis.join(" | ").toStdString();
    w->chart()->setCursorTime(w->chart()->window().second - 2000);
    EXPECT_EQ(w->chart()->cursorReading(0), "230,25");
    EXPECT_EQ(w->chart()->statsTexts(0), (QStringList{"230,25", "230,5", "230,75"}));
}

// "Log to file..." writes the ticked values: a failed read is a row of empty cells, and a
// write that fails (the file removed under the log) stops the log with a message.
TEST_F(Trend, LogsTheTickedValuesAndStopsWhenTheFileCannotBeWritten)
{
    const int p = openNetwork();
    mon::TrendWindow *w = trendOf(p, trend_open_network, "PARAMETROS_TREND");
    ASSERT_NE(w, nullptr);
    QTemporaryDir dir;
    const QString path = dir.filePath("values.csv");
    popups->answer = [&](const ui::PopupRequest &r) {
        ui::PopupAnswer a;
        if (r.kind == ui::PopupKind::FileSelect)
            a.text = path;
        return a;
    };
    QPushButton *logButton = nullptr;
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == L(885))
            logButton = b;
    ASSERT_NE(logButton, nullptr);
    logButton->click(); // nothing ticked: nothing to log
    EXPECT_FALSE(w->isLogging());
    EXPECT_EQ(w->statusText(), L(891));

    w->setTicked(0, true);
    w->setTicked(7, true);
    logButton->click();
    ASSERT_TRUE(w->isLogging()) << w->statusText().toStdString();
    EXPECT_EQ(logButton->text(), L(886));
    sim->setF32(6, 231.5f);
    sim->setF32(6 + 2 * 7, 1500.0f); // shown as 1.5 kA, logged in A
    poll(p);
    faultAfter(0, sim::Fault::Silence);
    poll(p);
    poll(p);
    logButton->click(); // stops
    EXPECT_FALSE(w->isLogging());

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_GE(lines.size(), 5);
    EXPECT_TRUE(lines[0].startsWith("# ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains("127.0.0.1")) << lines[0].toStdString();
    EXPECT_EQ(lines[1], "time,V1 [V],I2 [A]");
    EXPECT_TRUE(lines[2].endsWith(",231.5,1500")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].endsWith(",,")) << lines[3].toStdString();
    EXPECT_TRUE(lines[4].endsWith(",231.5,1500")) << lines[4].toStdString();

    // Logging again to the same file appends; the file removed under it stops the log.
    logButton->click();
    ASSERT_TRUE(w->isLogging()) << w->statusText().toStdString();
    poll(p);
    if (!QFile::remove(path))
        GTEST_SKIP() << "this system does not remove a file that is open";
    popups->seen.clear();
    poll(p);
    EXPECT_FALSE(w->isLogging());
    EXPECT_EQ(logButton->text(), L(885));
    ASSERT_EQ(popups->seen.size(), 1);
    EXPECT_TRUE(popups->seen[0].warning);
    EXPECT_TRUE(popups->seen[0].text.contains(path));
    EXPECT_TRUE(w->statusText().startsWith(L(888).arg(QString()).trimmed().chopped(1)))
        << w->statusText().toStdString();
    poll(p); // the screen polls on; nothing more is written, no more messages
    EXPECT_EQ(popups->seen.size(), 1);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(Trend, StatusScreenLiveValuesAndABlockThatFails)
{
    commit(TVK_new_Estado, origin, "PRINCIPAL_ESTADO");
    const int p = panelEstado;
    tick(TVK_new_Timeloop_Estado, p, "ESTADO_TIMER");
    SetCtrlAttribute(p, "ESTADO_TIMER_2", ATTR_ENABLED, false);
    SetCtrlAttribute(p, "ESTADO_TIMER_HORA", ATTR_ENABLED, false);
    mon::TrendWindow *w = trendOf(p, trend_open_status, "ESTADO_TREND");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->valueCount(), 15);
    EXPECT_EQ(w->values()[0].name, "P1");
    EXPECT_EQ(w->values()[11].name, L(157));
    for (int i : {0, 11})
        w->setTicked(i, true);

    sim->setReg(153, 0);
    sim->setReg(154, 1000); // potentiometer 1 from 0 to 100
    sim->setF32(143, 40);
    sim->setF32(120, 12.75f); // analog input
    tick(TVK_new_Timeloop_Estado_2, p, "ESTADO_TIMER_2");
    // The analog input's block fails: the potentiometers, read before it, still count.
    faultAfter(4, sim::Fault::Silence);
    tick(TVK_new_Timeloop_Estado_2, p, "ESTADO_TIMER_2");
    EXPECT_EQ(values(w->chart()->pieces(0)[0]), (QList<double>{40.0, 40.0}));
    const auto ai = w->chart()->pieces(1);
    ASSERT_EQ(ai.size(), 1);
    EXPECT_EQ(values(ai[0]), (QList<double>{12.75}));
    const std::vector<trend::Entry> e = w->series(11).entries();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_TRUE(e[1].gap);
}

} // namespace
