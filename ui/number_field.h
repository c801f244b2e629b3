#pragma once
// The one field for a real number that the operator types. It reads the decimal separator
// of the chosen language (QLocale's default, set when the language is loaded) and also the
// point; it never drops a character it cannot read: the text stays as typed, the field is
// marked "invalid" and value() reports that it holds no number. A value set by the program
// is shown with the shortest text that reads back as the very same value, and as long as
// the operator has not edited it, value() gives that value back bit for bit.
#include <QLineEdit>
#include <QLocale>
#include <optional>

class TvkNumber : public QLineEdit {
    Q_OBJECT
    // Single precision (the device's floats): the text is the shortest that reads back as
    // the same float. Off: the same for a double (fixed-point values such as hundredths).
    Q_PROPERTY(bool singlePrecision READ singlePrecision WRITE setSinglePrecision)
    Q_PROPERTY(double minimum READ minimum WRITE setMinimum)
    Q_PROPERTY(double maximum READ maximum WRITE setMaximum)
public:
    explicit TvkNumber(QWidget *parent = nullptr);

    void setValue(double v);
    // The number the field holds: the value set by the program while the text is the one it
    // showed, else the typed text read in the chosen language; nothing when the text is not
    // a number or lies outside [minimum, maximum].
    std::optional<double> value() const;
    bool holdsNumber() const { return value().has_value(); }

    bool singlePrecision() const { return m_single; }
    void setSinglePrecision(bool on) { m_single = on; }
    double minimum() const { return m_min; }
    void setMinimum(double v) { m_min = v; }
    double maximum() const { return m_max; }
    void setMaximum(double v) { m_max = v; }

    // The text the field shows for v, and the reading of a typed text, in a given locale.
    static QString format(double v, bool singlePrecision, const QLocale &locale = QLocale());
    static std::optional<double> parse(const QString &text, bool singlePrecision,
                                       const QLocale &locale = QLocale());

    QSize sizeHint() const override;

private:
    void markInvalid();
    bool m_single = true;
    double m_min, m_max;
    double m_value = 0;
    QString m_shown; // the text setValue() put there
    bool m_hasValue = false;
};
