#pragma once
// A chart of measured values against time, live: a time window of 1 minute to 24 hours that
// ends at the newest reading (or where it was paused), one value axis per unit, the numbers
// in the chosen language (its decimal separator), each series drawn at the pixel width's
// budget (its minimum and maximum per pixel column, so a short peak still shows) and broken
// wherever a reading failed. Below the chart a table gives, per series, the minimum, mean and
// maximum over the window shown and the reading at the cursor (moved by the mouse over the
// chart, or the arrow keys). Pause holds the window while readings go on; the chart can be
// saved as a PNG picture.
//
// The chart draws series it does not own (trend/series.h); the caller adds readings to them
// and calls setNow() after each pass. Every text comes from the caller (the language file).
#include "trend/series.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <optional>

class QChart;
class QChartView;
class QComboBox;
class QDateTimeAxis;
class QLabel;
class QLineSeries;
class QPushButton;
class QTableWidget;
class QValueAxis;

namespace ui {

struct TrendCurve {
    const trend::Series *series = nullptr;
    QString name;
    QString unit; // may be empty
};

class TrendChart : public QWidget {
    Q_OBJECT
public:
    struct Texts {
        QString window;      // caption of the window chooser
        QString minutes;     // "%1 min"
        QString hours;       // "%1 h"
        QString pause, resume, savePicture;
        QString value, unit, min, mean, max, atCursor; // the table's column captions
        QString time;        // caption of the cursor's time
        QString noReading;   // a failed read at the cursor
        QString saveFailed;  // title of the message when the picture cannot be saved
        QString chart;       // the plot's name to a screen reader
    };
    explicit TrendChart(const Texts &texts, QWidget *parent = nullptr);
    ~TrendChart() override;

    // The series drawn, in this order (colours follow the order).
    void setCurves(const QList<TrendCurve> &curves);
    int curveCount() const;

    // The windows offered, in milliseconds: 1, 5, 15 and 30 minutes, 1, 6 and 24 hours.
    static QList<trend::Millis> windowSpans();
    void setWindowSpan(trend::Millis span);
    trend::Millis windowSpan() const;

    // The newest time: the live window ends there. Redraws.
    void setNow(trend::Millis now);
    // Paused, the window stays where it is while readings go on; resumed, it follows again.
    void setPaused(bool paused);
    bool isPaused() const;
    // The window shown, [first, second].
    std::pair<trend::Millis, trend::Millis> window() const;
    void redraw();

    // The cursor's time (none: no cursor).
    void setCursorTime(std::optional<trend::Millis> time);
    std::optional<trend::Millis> cursorTime() const;
    // The cursor's time as shown, and curve i's reading there ("230,5", a range "229,9 … 231",
    // the text for no reading).
    QString cursorTimeText() const;
    QString cursorReading(int curve) const;
    // Curve i's minimum, mean and maximum over the window as the table shows them (empty
    // without samples).
    QStringList statsTexts(int curve) const;

    // Saves the chart as a PNG picture at path, through the checked save (an old file stays
    // whole when the new one cannot be written). False with the reason in English.
    bool savePicture(const QString &path, QString *why = nullptr);

    // What the chart drew for curve i: its pieces of line, each (time in ms, value) points;
    // a failed reading ends a piece.
    QList<QList<QPointF>> pieces(int curve) const;
    // The texts the axes show now (the value axes' then the time axis' labels).
    QStringList axisTexts() const;
    QChart *chart() const { return m_chart; }
    QChartView *view() const { return m_view; }

signals:
    void pausedChanged(bool paused);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Traces;
    struct Drawn;

    void chooseSavePath();
    void moveCursor(int columns);
    void updateTable();
    QString number(double v) const;
    int columns() const;

    Texts m_texts;
    QList<TrendCurve> m_curves;
    QList<Drawn> *m_drawn;
    trend::Millis m_drawnFrom = 0; // the window's start at the last redraw
    QChart *m_chart;
    QChartView *m_view;
    QDateTimeAxis *m_timeAxis;
    QList<QValueAxis *> m_valueAxes; // one per unit, in the order units first appear
    QStringList m_units;
    QList<QLineSeries *> m_legend;   // one empty series per curve: its legend entry
    Traces *m_traces;
    QComboBox *m_spans;
    QPushButton *m_pause;
    QPushButton *m_save;
    QLabel *m_cursorLabel;
    QTableWidget *m_table;
    trend::Millis m_span = 5 * 60 * 1000;
    trend::Millis m_now = 0;
    trend::Millis m_pausedEnd = 0;
    bool m_paused = false;
    std::optional<trend::Millis> m_cursor;
};

} // namespace ui
