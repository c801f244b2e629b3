// Status screen, after its snapshot: the live poll of eight reads and the PC clock.
#include "screens/monitoring/internal.h"
#include "screens/monitoring/live_screen.h"
#include "screens/monitoring/monitoring.h"

#include "device/accessors.h"
#include "ui/runtime.h"

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <utility>

namespace {

// The potentiometer positions (values 0..4, percent) and their ends (values 5..14, tenths):
// two reads, both needed.
bool readPotentiometers(float *v)
{
    // Both reads must succeed before anything is copied, so a failed pass leaves v as it was.
    float positions[5] = {};
    int ends[10] = {};
    if (TVK_new_Brix_Leer_Potenciometros(Puerto, Identidad, positions, DEVICE_LINK) != 1)
        return false;
    if (TVK_new_Brix_Leer_Pot_Extremos(Puerto, Identidad, ends, DEVICE_LINK) != 1)
        return false;
    std::copy(positions, positions + 5, v);
    for (int i = 0; i < 10; ++i)
        v[5 + i] = float(ends[i]); // 16-bit registers: exact
    return true;
}

void showPotentiometers(int panel, float *v, const mon::PassOutcome &)
{
    const float *positions = v, *ends = v + 5;
    for (int n = 1; n <= 5; ++n) {
        // Ends are in tenths and positions in percent. With ends 0 and 500 and position 40, the
        // shown value is 0.0 + 50.0 × 40 / 100 = 20.0.
        const double low = ends[2 * n - 2] / 10.0, high = ends[2 * n - 1] / 10.0;
        SetCtrlVal(panel, ("ESTADO_POT_" + QByteArray::number(n)).constData(),
                   low + (high - low) * double(positions[n - 1]) / 100.0);
    }
}

QList<QWidget *> potentiometerFields(int panel)
{
    return mon::controls(panel, {"ESTADO_POT_1", "ESTADO_POT_2", "ESTADO_POT_3", "ESTADO_POT_4",
                                 "ESTADO_POT_5"});
}

// The digital-input block's values as the status screen shows them, in this order.
constexpr std::pair<const char *, int> kInputFields[] = {
    {"ESTADO_ENTRADA_1", 0}, {"ESTADO_ENTRADA_2", 1},      {"ESTADO_PULSOS_1", 4},
    {"ESTADO_PULSOS_2", 5},  {"ESTADO_CONF_ENTRADA_1", 6}, {"ESTADO_CONF_ENTRADA_2", 7}};

bool readInputs(float *v) { return TVK_new_Brix_Leer_In_Digital(Puerto, Identidad, v, DEVICE_LINK) == 1; }

void showInputs(int panel, float *inputs, const mon::PassOutcome &)
{
    for (const auto &[id, value] : kInputFields)
        SetCtrlVal(panel, id, kit::toInteger(inputs[value]));
    // Bit n-1 of the contacts byte drives relay n's state and icon. Bit n-1 of the indicators byte
    // drives indicator n. For example, contacts 2 (binary 10) shows relay 1 as 0 with NC.ico and
    // relay 2 as 1 with NO.ico.
    const unsigned contacts = mon::lowByte(inputs[2]), indicators = mon::lowByte(inputs[3]);
    for (int n = 1; n <= 2; ++n) {
        const unsigned bit = (contacts >> (n - 1)) & 1u;
        const QByteArray relay = "ESTADO_RELE_" + QByteArray::number(n);
        SetCtrlVal(panel, relay.constData(), bit);
        SetCtrlAttribute(panel, relay.constData(), ATTR_IMAGE_FILE, bit ? "NO.ico" : "NC.ico");
        SetCtrlVal(panel, ("ESTADO_INDICADOR_" + QByteArray::number(n)).constData(),
                   (indicators >> (n - 1)) & 1u);
    }
}

QList<QWidget *> inputFields(int panel)
{
    QList<QWidget *> fields;
    for (const auto &[id, value] : kInputFields)
        fields << mon::controls(panel, {id});
    fields << mon::controls(panel, {"ESTADO_RELE_1", "ESTADO_RELE_2", "ESTADO_INDICADOR_1",
                                    "ESTADO_INDICADOR_2"});
    return fields;
}

bool readAnalogInput(float *v) { return TVK_new_Brix_Leer_In_Anal(Puerto, Identidad, v, DEVICE_LINK) == 1; }

void showAnalogInput(int panel, float *analogInput, const mon::PassOutcome &)
{
    // Value 9 drives the gauge and value 1 sets its maximum. Value 10 is shown as a measurement
    // and value 0 as an integer.
    SetCtrlVal(panel, "ESTADO_AI", double(analogInput[9]));
    mon::showMeasurement(panel, "ESTADO_AI_VALOR_10", analogInput[10]);
    SetCtrlAttribute(panel, "ESTADO_AI", ATTR_MAX_VALUE, double(analogInput[1]));
    SetCtrlVal(panel, "ESTADO_AI_VALOR_0", kit::toInteger(analogInput[0]));
}

QList<QWidget *> analogInputFields(int panel)
{
    return mon::controls(panel, {"ESTADO_AI", "ESTADO_AI_VALOR_10", "ESTADO_AI_VALOR_0"});
}

// Present value and gauge limits of one analog output on its tab page.
template <int Page>
void showLiveOutput(int panel, float *v, const mon::PassOutcome &)
{
    const int p = mon::outputPage(panel, Page);
    // Handle 0 means the tab page is missing, so nothing is drawn.
    if (!p)
        return;
    SetCtrlVal(p, "SALIDA_VALOR", double(v[12]));
    // The minimum is -20 only when v[1] is exactly 1, and 0 otherwise.
    SetCtrlAttribute(p, "SALIDA_VALOR", ATTR_MIN_VALUE, v[1] == 1.0f ? -20.0 : 0.0);
    // A quarter of headroom while the output is above its full scale.
    const double fullScale = double(kit::toInteger(v[4]));
    // The maximum is v[4] rounded to an integer. When v[12] exceeds v[4], it is raised by a
    // quarter: full scale 20 and value 21 give a maximum of 25.
    SetCtrlAttribute(p, "SALIDA_VALOR", ATTR_MAX_VALUE, fullScale * (v[4] < v[12] ? 1.25 : 1.0));
}

template <int Page>
QList<QWidget *> liveOutputFields(int panel)
{
    return mon::controls(mon::outputPage(panel, Page), {"SALIDA_VALOR"});
}

void showLiveSlots(int panel, float *multi, const mon::PassOutcome &)
{
    // Only the state LEDs are updated. The slot rings keep the functions shown by the snapshot.
    mon::showSlotStates(panel, multi);
}

// One pass of the live poll: eight reads in six blocks, each shown as it arrives.
const mon::Block kLiveBlocks[] = {
    {"potentiometers", 15, readPotentiometers, showPotentiometers, potentiometerFields},
    {"digital inputs", 8, readInputs, showInputs, inputFields},
    {"analog input", 11, readAnalogInput, showAnalogInput, analogInputFields},
    {"analog output 1", 13, mon::readOutput1, showLiveOutput<0>, liveOutputFields<0>},
    {"analog output 2", 13, mon::readOutput2, showLiveOutput<1>, liveOutputFields<1>},
    {"relay function slot states", 26, mon::readMultiRelays, showLiveSlots, mon::slotStateFields},
};

// The hand-over timer is the poll's own timer, so the live pass repeats for as long as the screen
// stays open.
const mon::Poll kLivePoll{"ESTADO_TIMER_2", kLiveBlocks, "ESTADO_TIMER_2"};
// The PC's clock: nothing to read, nothing to fail.
const mon::Poll kClock{"ESTADO_TIMER_HORA", {}, "ESTADO_TIMER_HORA", TVK_new_Tiempo};

} // namespace

bool mon::readOutput1(float *values)
{
    // These reads are shared with the snapshot blocks in estado.cpp. Only a status of 1 counts as
    // success.
    return TVK_new_Brix_Leer_Out_Anal(Puerto, Identidad, values, DEVICE_LINK) == 1;
}

bool mon::readOutput2(float *values)
{
    return TVK_new_Brix_Leer_Out_Anal_2(Puerto, Identidad, values, DEVICE_LINK) == 1;
}

bool mon::readMultiRelays(float *values)
{
    return TVK_new_Brix_Leer_Conf_Multi_Reles(Puerto, Identidad, values, DEVICE_LINK) == 1;
}

int mon::outputPage(int panel, int page)
{
    // Returns 0 when the tab page cannot be found, and callers test for that 0.
    int p = 0;
    if (GetPanelHandleFromTabPage(panel, "ESTADO_SALIDAS", page, &p) < 0)
        return 0;
    return p;
}

void mon::showSlotStates(int panel, const float *multi)
{
    // Value 24 holds relay 1's slot bits and value 25 holds relay 2's. Bit k lights slot k, so a
    // value of 5 (binary 101) lights slots 0 and 2.
    const unsigned bits1 = lowByte(multi[24]), bits2 = lowByte(multi[25]);
    for (int k = 0; k < 6; ++k) {
        const QByteArray k1 = "ESTADO_R1_F" + QByteArray::number(k) + "_ESTADO";
        const QByteArray k2 = "ESTADO_R2_F" + QByteArray::number(k) + "_ESTADO";
        SetCtrlVal(panel, k1.constData(), (bits1 >> k) & 1u);
        SetCtrlVal(panel, k2.constData(), (bits2 >> k) & 1u);
    }
}

QList<QWidget *> mon::slotStateFields(int panel)
{
    QList<QWidget *> fields;
    for (const char *r : {"ESTADO_R1_F", "ESTADO_R2_F"})
        for (int k = 0; k < 6; ++k)
            if (QWidget *w = CtrlWidget(panel, (r + QByteArray::number(k) + "_ESTADO").constData()))
                fields << w;
    return fields;
}

int TVK_new_Timeloop_Estado_2(int panel, const char *, int event, void *, int, int)
{
    return mon::LiveScreen::tick(kLivePoll, panel, event);
}

namespace {

QString shortDate(const QDate &date, const QLocale &locale)
{
    // The language's short form with the year whole ("15.01.2025", "1/15/2025").
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // Widens a two-digit year only. A format that already has yyyy is left alone, because
    // replacing yy inside it would double the year field, as in "d/M/yy" becoming "d/M/yyyy".
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return locale.toString(date, format);
}

} // namespace

void TVK_new_Tiempo(int panel)
{
    // The PC's clock, the date written as the chosen language writes it (QLocale's default
    // follows the language), not as the system's own settings would.
    const QDateTime now = QDateTime::currentDateTime();
    SetCtrlVal(panel, "ESTADO_FECHA", shortDate(now.date(), QLocale()));
    // The time is always 24-hour with seconds, whatever the locale.
    SetCtrlVal(panel, "ESTADO_HORA", now.time().toString(QStringLiteral("HH:mm:ss")));
}

int timer_hora(int panel, const char *, int event, void *, int, int)
{
    return mon::LiveScreen::tick(kClock, panel, event);
}
