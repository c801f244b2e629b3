#include "screens/relays/reles_numerico.h"

#include <charconv>
#include <limits>

RelesNumeroReal::RelesNumeroReal(QWidget *parent) : QDoubleSpinBox(parent)
{
    // Ten decimals: finer than a single-precision value between 1e-3 and 1e9 ever needs,
    // so the spin box's own rounding never changes one.
    setDecimals(10);
    setRange(-1e9, 1e9);
    setSingleStep(1.0);
}

QString RelesNumeroReal::textFromValue(double value) const
{
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, float(value),
                                 std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, r.ptr - buffer);
    const QChar punto = locale().decimalPoint().isEmpty() ? QChar('.')
                                                          : locale().decimalPoint().at(0);
    text.replace('.', punto);
    return text;
}

QSize RelesNumeroReal::sizeHint() const
{
    const QSize s = QDoubleSpinBox::sizeHint();
    return {120, s.height()};
}

QSize RelesNumeroReal::minimumSizeHint() const
{
    const QSize s = QDoubleSpinBox::minimumSizeHint();
    return {90, s.height()};
}
