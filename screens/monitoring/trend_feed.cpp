// The polling screens' passes handed to their trend windows, and each screen's list of
// measured values.
#include "screens/monitoring/trend_feed.h"

#include "screens/monitoring/internal.h"
#include "screens/monitoring/live_screen.h"
#include "screens/monitoring/trend_window.h"

#include "device/measurements.h"
#include "platform/store.h"
#include "ui/runtime.h"

#include <QDateTime>
#include <cstring>

namespace mon {

namespace {

trend::Millis systemClock() { return QDateTime::currentMSecsSinceEpoch(); }
trend::Millis (*g_clock)() = systemClock;

// A control's caption without the " =" the measuring screens put after a name.
QString captionOf(int panel, const QByteArray &id)
{
    QString c = GetCtrlAttribute(panel, id.constData(), ATTR_LABEL_TEXT).toString().trimmed();
    if (c.endsWith(QLatin1Char('=')))
        c.chop(1);
    return c.trimmed();
}

} // namespace

void publishPass(int panel, const PassOutcome &pass)
{
    if (TrendWindow *w = TrendWindow::of(panel))
        w->addPass(trendNow(), pass);
}

namespace {

// The block of that name in the pass; null when the pass has none (another poll's).
const BlockOutcome *blockOf(const PassOutcome &pass, const char *name)
{
    for (const BlockOutcome &b : pass.blocks)
        if (b.block && std::strcmp(b.block->name, name) == 0)
            return &b;
    return nullptr;
}

// A measuring screen's one block, as the device sent it (before the screen's unit choice).
std::optional<Readings> blockReadings(const PassOutcome &pass, const char *name, int count)
{
    const BlockOutcome *b = blockOf(pass, name);
    if (!b)
        return std::nullopt;
    Readings r(count);
    for (int i = 0; b->ok && i < count; ++i)
        r[i] = double(b->values[i]);
    return r;
}

} // namespace

std::optional<Readings> networkReadings(const PassOutcome &pass)
{
    return blockReadings(pass, "network measurements", measurements::kNetworkValues);
}

std::optional<Readings> energyReadings(const PassOutcome &pass)
{
    return blockReadings(pass, "energy counters", measurements::kEnergyCounters);
}

std::optional<Readings> statusReadings(const PassOutcome &pass)
{
    if (!blockOf(pass, "potentiometers"))
        return std::nullopt; // the snapshot or the clock
    Readings r(kStatusValues);
    if (const float *v = pass.valuesOf("potentiometers")) {
        const float *positions = v, *ends = v + 5; // ends in tenths
        for (int n = 0; n < 5; ++n) {
            const double low = ends[2 * n] / 10.0, high = ends[2 * n + 1] / 10.0;
            r[kStatusPotentiometer1 + n] = low + (high - low) * double(positions[n]) / 100.0;
        }
    }
    if (const float *v = pass.valuesOf("digital inputs")) {
        const unsigned contacts = lowByte(v[2]);
        for (int n = 0; n < 2; ++n) {
            r[kStatusInput1 + 2 * n] = double(kit::toInteger(v[n]));
            r[kStatusInput1 + 2 * n + 1] = double(kit::toInteger(v[4 + n]));
            r[kStatusContact1 + n] = double((contacts >> n) & 1u);
        }
    }
    if (const float *v = pass.valuesOf("analog input")) {
        r[kStatusAnalogInput] = double(v[9]);
        r[kStatusAnalogSecond] = double(v[10]);
    }
    for (int n = 0; n < 2; ++n)
        if (const float *v = pass.valuesOf(n ? "analog output 2" : "analog output 1"))
            r[kStatusOutput1 + n] = double(v[12]);
    return r;
}

trend::Millis trendNow() { return g_clock(); }

void setTrendClock(trend::Millis (*clock)()) { g_clock = clock ? clock : systemClock; }

QList<Measured> networkMeasured(int panel)
{
    QList<Measured> out;
    for (int i = 0; i < measurements::kNetworkValues; ++i) {
        const measurements::Caption &c = measurements::kNetworkCaptions[i];
        QString name = captionOf(panel, id("PARAMETROS_VALOR_", i));
        if (name.isEmpty())
            name = c.symbol ? QString::fromUtf8(c.symbol) : kit::text(c.label);
        out.append({name, QString::fromUtf8(measurements::kNetworkUnits[i].base)});
    }
    return out;
}

QList<Measured> energyMeasured(int panel)
{
    QList<Measured> out;
    for (int i = 0; i < measurements::kEnergyCounters; ++i)
        out.append({captionOf(panel, id("ENERGIA_VALOR_", i)),
                    QString::fromUtf8(measurements::kEnergyUnits[i].base)});
    return out;
}

// The status screen's live values, in the order its pass reads them: the potentiometers,
// the digital inputs (state, pulse count) and relay contacts, the analog input (present
// value, second value) and the two analog outputs.
QList<Measured> statusMeasured(int panel)
{
    QList<Measured> out;
    for (int n = 1; n <= 5; ++n)
        out.append({captionOf(panel, id("ESTADO_POT_", n)), {}});
    for (int n = 1; n <= 2; ++n) {
        const QString di = QStringLiteral("%1 %2").arg(kit::text(686)).arg(n);
        out.append({di, {}});
        out.append({QStringLiteral("%1 %2").arg(di, kit::text(72)), {}});
    }
    for (int n = 1; n <= 2; ++n)
        out.append({QStringLiteral("%1 R%2").arg(kit::text(685)).arg(n), {}});
    QString unit;
    if (!store::readString("Backup", "Unit", &unit))
        unit.clear();
    out.append({kit::text(157), unit.trimmed().left(16)});
    out.append({kit::text(690), {}});
    for (int n = 1; n <= 2; ++n)
        out.append({QStringLiteral("%1 %2").arg(kit::text(60)).arg(n), {}});
    return out;
}

} // namespace mon
