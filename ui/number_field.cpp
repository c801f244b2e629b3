/*
 * Implements the number field's text handling. format writes the shortest to_chars text for a
 * value and swaps the point for the locale's decimal separator; parse reverses this and accepts
 * only text that from_chars reads to its end. setValue keeps the exact value beside the text it
 * showed. value() returns that value while the text is unchanged, parses it otherwise, and then
 * checks the range.
 */
#include "ui/number_field.h"

#include <QStyle>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

TvkNumber::TvkNumber(QWidget *parent)
    : QLineEdit(parent), m_min(-std::numeric_limits<double>::max()),
      m_max(std::numeric_limits<double>::max())
{
    // Every edit rechecks the text, so the "invalid" mark follows typing.
    connect(this, &QLineEdit::textChanged, this, &TvkNumber::markInvalid);
}

QString TvkNumber::format(double v, bool single, const QLocale &locale)
{
    if (!std::isfinite(v))
        return QString::number(v);
    char buf[64];
    // Converting to float first makes the text shortest for the float: 0.1 shows as "0.1", not
    // "0.10000000149011612".
    const auto r = single ? std::to_chars(buf, buf + sizeof buf, float(v))
                          : std::to_chars(buf, buf + sizeof buf, v);
    QString text = QString::fromLatin1(buf, int(r.ptr - buf));
    const QString point = locale.decimalPoint();
    if (!point.isEmpty() && point != QLatin1String("."))
        text.replace(QLatin1Char('.'), point);
    return text;
}

std::optional<double> TvkNumber::parse(const QString &typed, bool single, const QLocale &locale)
{
    QString t = typed.trimmed();
    if (t.isEmpty() || t.size() > 64)
        return std::nullopt;
    // The language's separator and the point both mean the decimal point; two separators,
    // group separators or any other character make the text unreadable.
    const QString point = locale.decimalPoint();
    if (!point.isEmpty() && point != QLatin1String(".")) {
        // With a comma locale, "1,5" is read as 1.5, but "1,5.2" is refused.
        if (t.contains(point) && t.contains(QLatin1Char('.')))
            return std::nullopt;
        t.replace(point, QLatin1String("."));
    }
    t.replace(QChar(0x2212), QLatin1Char('-')); // the typographic minus
    QByteArray b = t.toLatin1();
    // A round trip that changes the text means some character had no Latin-1 form.
    if (QString::fromLatin1(b) != t)
        return std::nullopt; // a character outside Latin-1
    const char *begin = b.constData();
    const char *end = begin + b.size();
    if (*begin == '+')
        ++begin; // from_chars takes no plus sign
    if (begin == end || !(std::isdigit(uchar(*begin)) || *begin == '-' || *begin == '.'))
        return std::nullopt; // rules out "inf", "nan" and hex forms
    double d = 0;
    float f = 0;
    const auto r = single ? std::from_chars(begin, end, f) : std::from_chars(begin, end, d);
    if (r.ec != std::errc() || r.ptr != end)
        return std::nullopt;
    // Reading as float and widening gives the same double that setValue stores for that value.
    if (single)
        d = f;
    if (!std::isfinite(d))
        return std::nullopt;
    return d;
}

void TvkNumber::setValue(double v)
{
    m_value = m_single ? double(float(v)) : v;
    m_hasValue = true;
    m_shown = format(m_value, m_single);
    // With signals blocked, textChanged reaches no slot, so the mark is updated by the explicit
    // call below.
    const QSignalBlocker block(this);
    setText(m_shown);
    markInvalid();
}

std::optional<double> TvkNumber::value() const
{
    std::optional<double> v;
    if (m_hasValue && text() == m_shown)
        v = m_value;
    else
        v = parse(text(), m_single);
    // The range check applies to stored and typed values alike.
    if (v && (*v < m_min || *v > m_max))
        return std::nullopt;
    return v;
}

void TvkNumber::markInvalid()
{
    const bool invalid = !holdsNumber();
    // Repolishing only on a change makes style sheets keyed on "invalid" apply again.
    if (property("invalid").toBool() != invalid) {
        setProperty("invalid", invalid);
        style()->unpolish(this);
        style()->polish(this);
    }
}

QSize TvkNumber::sizeHint() const
{
    // Room for "-1.2345678e-07" in the usual fonts.
    const QSize s = QLineEdit::sizeHint();
    return {qMax(s.width(), fontMetrics().horizontalAdvance(QStringLiteral("-1.2345678e-07 "))),
            s.height()};
}
