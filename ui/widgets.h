#pragma once
// Instrument-panel controls drawn by the program itself: timer, LED, gauge, on/off switch,
// picture and transfer-curve graph. Layouts use them as custom widgets (header ui/widgets.h).
#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QTimer>
#include <QWidget>

class QChartView;
class QChart;

// An invisible timer control: ticks every `interval` seconds while `active`, and only while
// its panel exists (it dies with the panel).
class TvkTimer : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double interval READ interval WRITE setInterval)
    Q_PROPERTY(bool active READ isActive WRITE setActive)
public:
    explicit TvkTimer(QWidget *parent = nullptr);
    double interval() const { return m_interval; }
    void setInterval(double seconds);
    bool isActive() const { return m_timer.isActive(); }
    void setActive(bool on);
    void reset(); // restarts the count of the current interval
signals:
    void tick();
private:
    void timeout();
    QTimer m_timer;
    double m_interval = 1.0;
    bool m_tickKept = false; // a tick that came during a wait, run right after it
};

// A round indicator lamp.
class TvkLed : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool on READ isOn WRITE setOn)
    Q_PROPERTY(QColor onColor READ onColor WRITE setOnColor)
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
public:
    explicit TvkLed(QWidget *parent = nullptr);
    bool isOn() const { return m_on; }
    void setOn(bool on);
    QColor onColor() const { return m_onColor; }
    void setOnColor(const QColor &c);
    QString caption() const { return m_caption; }
    void setCaption(const QString &c);
    QSize sizeHint() const override;
protected:
    void paintEvent(QPaintEvent *) override;
private:
    bool m_on = false;
    QColor m_onColor{0x2e, 0xcc, 0x40};
    QString m_caption;
};

// A dial gauge with a value readout. The scale follows min/max; a value outside the scale
// pins the needle at the end, and the gauge says so: the readout (always the true value),
// the needle and the filled scale turn to a warning colour, and the passed end's number
// reads "> max" (or "< min") in that colour.
class TvkGauge : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double value READ value WRITE setValue)
    Q_PROPERTY(double minimum READ minimum WRITE setMinimum)
    Q_PROPERTY(double maximum READ maximum WRITE setMaximum)
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
    Q_PROPERTY(int decimals READ decimals WRITE setDecimals)
public:
    explicit TvkGauge(QWidget *parent = nullptr);
    double value() const { return m_value; }
    void setValue(double v);
    double minimum() const { return m_min; }
    void setMinimum(double v);
    double maximum() const { return m_max; }
    void setMaximum(double v);
    QString caption() const { return m_caption; }
    void setCaption(const QString &c);
    int decimals() const { return m_decimals; }
    void setDecimals(int d);
    // +1 above the scale, -1 below it, 0 on it (and for a value that is not a number or a
    // scale without span, which the needle cannot place).
    int outOfRange() const;
    // The numbers it draws, written with the chosen language's decimal separator as the
    // measurement fields are (QLocale's default): the readout and the scale's two ends.
    QString readoutText() const;
    QString minimumText() const;
    QString maximumText() const;
    static QColor warningColor() { return {0xb3, 0x26, 0x1e}; }
    QSize sizeHint() const override;
protected:
    void paintEvent(QPaintEvent *) override;
private:
    double m_value = 0, m_min = 0, m_max = 100;
    int m_decimals = 1;
    QString m_caption;
};

// A two-state switch with on and off texts; commits on click like a toggle button. Shows
// the keyboard focus with the style's focus mark.
class TvkSwitch : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(QString onText READ onText WRITE setOnText)
    Q_PROPERTY(QString offText READ offText WRITE setOffText)
public:
    explicit TvkSwitch(QWidget *parent = nullptr);
    QString onText() const { return m_onText; }
    void setOnText(const QString &t);
    QString offText() const { return m_offText; }
    void setOffText(const QString &t);
    QSize sizeHint() const override;
protected:
    void paintEvent(QPaintEvent *) override;
private:
    QString m_onText, m_offText;
};

// A two-state indicator that shows a picture file (the relay contact open or closed).
class TvkPicture : public QLabel {
    Q_OBJECT
    Q_PROPERTY(bool on READ isOn WRITE setOn)
    Q_PROPERTY(QString imageFile READ imageFile WRITE setImageFile)
public:
    explicit TvkPicture(QWidget *parent = nullptr);
    bool isOn() const { return m_on; }
    void setOn(bool on) { m_on = on; }
    QString imageFile() const { return m_file; }
    void setImageFile(const QString &file); // a bare name is looked up beside the program
protected:
    void resizeEvent(QResizeEvent *e) override;
private:
    void fit();
    bool m_on = false;
    QString m_file;
    QPixmap m_source; // the file's picture, fitted anew whenever the control's size changes
    qint64 m_fittedFrom = 0; // the picture the shown one was fitted from (its cache key)
};

// A graph of x/y curves (transfer curves of the analog outputs). It takes the keyboard
// focus itself (the chart inside does not) and shows it with the style's focus mark.
class TvkGraph : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
public:
    explicit TvkGraph(QWidget *parent = nullptr);
    int plot(const float *x, const float *y, int count, const QColor &color);
    void clear();
    // Points of every curve, for inspection.
    QList<QList<QPointF>> curves() const;
    QString caption() const;
    void setCaption(const QString &c);
protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
private:
    void rescale();
    QChartView *m_view;
    QChart *m_chart;
};
