#pragma once
// The trend window of a polling screen (status, network parameters, energy): the screen's
// measured values listed with check boxes; the ticked ones plotted against time while the
// screen polls (every value is recorded from the window's opening on, so ticking one later
// shows its past too), and written to a CSV log on request. A failed read is a gap in the
// plot and an empty cell in the log. The window belongs to the screen's panel and goes with
// it; closed before, it stops its log and hides, and goes on recording.
#include "screens/monitoring/trend_feed.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

namespace trend {
class CsvLog;
}

namespace ui {
class TrendChart;
}

namespace mon {

// A Trend button's commit: opens the trend window of the screen on `panel` with the screen's
// measured values.
int openTrend(int panel, int event, QList<Measured> (*values)(int panel), ReadingsOf readingsOf);

class TrendWindow : public QWidget {
public:
    // Shows the trend window of the screen on `panel`, made on first use; null when the panel
    // does not exist.
    static TrendWindow *open(int panel, const QString &screenTitle, const QList<Measured> &values,
                             ReadingsOf readingsOf);
    // The trend window of `panel`, or null.
    static TrendWindow *of(int panel);

    ~TrendWindow() override;

    // One pass of the screen at `time` (a pass of another poll of the screen is left out).
    void addPass(trend::Millis time, const PassOutcome &pass);
    void addPass(trend::Millis time, const Readings &readings);

    int valueCount() const { return int(m_values.size()); }
    const QList<Measured> &values() const { return m_values; }
    void setTicked(int value, bool ticked);
    bool isTicked(int value) const;
    QList<int> ticked() const;
    ui::TrendChart *chart() const { return m_chart; }
    const trend::Series &series(int value) const { return m_series[size_t(value)]; }

    // Starts a CSV log of the values ticked now at path (the comment line names the device,
    // read once, the link and the address). False with the reason when it cannot be opened.
    bool startLog(const QString &path, QString *why);
    void stopLog();
    bool isLogging() const;
    QString statusText() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TrendWindow(int panel, const QString &screenTitle, const QList<Measured> &values,
                ReadingsOf readingsOf, QWidget *parent);
    void curvesChanged();
    void logClicked();
    void writeLogRow(trend::Millis time, const Readings &readings);
    void setStatus(const QString &text);
    QString deviceComment() const;

    int m_panel;
    QList<Measured> m_values;
    ReadingsOf m_readingsOf;
    std::vector<trend::Series> m_series;
    QListWidget *m_list;
    ui::TrendChart *m_chart;
    QPushButton *m_logButton;
    QLabel *m_status;
    QTimer *m_clock;
    trend::Millis m_lastPass = 0;
    struct LogDeleter {
        void operator()(trend::CsvLog *log) const; // closes it (trend_log.cpp)
    };
    std::unique_ptr<trend::CsvLog, LogDeleter> m_log;
    QList<int> m_logged; // the values the log's columns hold, in order
    qint64 m_rows = 0;    // rows the log took
};

} // namespace mon
