// Status screen, after its snapshot: the live poll of eight reads and the PC clock.
#include "screens/monitoring/internal.h"
#include "screens/monitoring/live_screen.h"
#include "screens/monitoring/monitoring.h"

#include "device/accessors.h"
#include "ui/runtime.h"

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <utility>

namespace {

// Present value and gauge limits of one analog output on its tab page.
void showLiveOutput(int panel, int page, const float *v)
{
    int p = 0;
    if (GetPanelHandleFromTabPage(panel, "ESTADO_SALIDAS", page, &p) < 0)
        return;
    SetCtrlVal(p, "SALIDA_VALOR", double(v[12]));
    SetCtrlAttribute(p, "SALIDA_VALOR", ATTR_MIN_VALUE, v[1] == 1.0f ? -20.0 : 0.0);
    // A quarter of headroom while the output is above its full scale.
    const double fullScale = double(kit::toInteger(v[4]));
    SetCtrlAttribute(p, "SALIDA_VALOR", ATTR_MAX_VALUE, fullScale * (v[4] < v[12] ? 1.25 : 1.0));
}

// The digital-input block's values as the status screen shows them, in this order.
constexpr std::pair<const char *, int> kInputFields[] = {
    {"ESTADO_ENTRADA_1", 0}, {"ESTADO_ENTRADA_2", 1},      {"ESTADO_PULSOS_1", 4},
    {"ESTADO_PULSOS_2", 5},  {"ESTADO_CONF_ENTRADA_1", 6}, {"ESTADO_CONF_ENTRADA_2", 7}};

// One pass of the live poll: eight reads in turn, each block shown as it arrives; false at
// the first read that fails.
bool pollLiveValues(int panel)
{
    float positions[5] = {};
    int ends[10] = {};
    if (TVK_new_Brix_Leer_Potenciometros(Puerto, Identidad, positions, DEVICE_LINK) != 1)
        return false;
    if (TVK_new_Brix_Leer_Pot_Extremos(Puerto, Identidad, ends, DEVICE_LINK) != 1)
        return false;
    for (int n = 1; n <= 5; ++n) {
        const double low = ends[2 * n - 2] / 10.0, high = ends[2 * n - 1] / 10.0;
        SetCtrlVal(panel, ("ESTADO_POT_" + QByteArray::number(n)).constData(),
                   low + (high - low) * double(positions[n - 1]) / 100.0);
    }

    float inputs[8] = {};
    if (TVK_new_Brix_Leer_In_Digital(Puerto, Identidad, inputs, DEVICE_LINK) != 1)
        return false;
    for (const auto &[id, value] : kInputFields)
        SetCtrlVal(panel, id, kit::toInteger(inputs[value]));
    const unsigned contacts = mon::lowByte(inputs[2]), indicators = mon::lowByte(inputs[3]);
    for (int n = 1; n <= 2; ++n) {
        const unsigned bit = (contacts >> (n - 1)) & 1u;
        const QByteArray relay = "ESTADO_RELE_" + QByteArray::number(n);
        SetCtrlVal(panel, relay.constData(), bit);
        SetCtrlAttribute(panel, relay.constData(), ATTR_IMAGE_FILE, bit ? "NO.ico" : "NC.ico");
        SetCtrlVal(panel, ("ESTADO_INDICADOR_" + QByteArray::number(n)).constData(),
                   (indicators >> (n - 1)) & 1u);
    }

    float analogInput[11] = {};
    if (TVK_new_Brix_Leer_In_Anal(Puerto, Identidad, analogInput, DEVICE_LINK) != 1)
        return false;
    SetCtrlVal(panel, "ESTADO_AI", double(analogInput[9]));
    mon::showMeasurement(panel, "ESTADO_AI_VALOR_10", analogInput[10]);
    SetCtrlAttribute(panel, "ESTADO_AI", ATTR_MAX_VALUE, double(analogInput[1]));
    SetCtrlVal(panel, "ESTADO_AI_VALOR_0", kit::toInteger(analogInput[0]));

    if (!mon::readOutputs(panel, showLiveOutput))
        return false;

    float multi[26] = {};
    if (TVK_new_Brix_Leer_Conf_Multi_Reles(Puerto, Identidad, multi, DEVICE_LINK) != 1)
        return false;
    mon::showSlotStates(panel, multi);
    return true;
}

bool showClock(int panel)
{
    TVK_new_Tiempo(panel);
    return true; // the PC's clock: nothing to fail
}

const mon::Poll kLivePoll{"ESTADO_TIMER_2", pollLiveValues, "ESTADO_TIMER_2"};
const mon::Poll kClock{"ESTADO_TIMER_HORA", showClock, "ESTADO_TIMER_HORA"};

} // namespace

bool mon::readOutputs(int panel, void (*show)(int panel, int page, const float *values))
{
    float output[13] = {};
    if (TVK_new_Brix_Leer_Out_Anal(Puerto, Identidad, output, DEVICE_LINK) != 1)
        return false;
    show(panel, 0, output);
    if (TVK_new_Brix_Leer_Out_Anal_2(Puerto, Identidad, output, DEVICE_LINK) != 1)
        return false;
    show(panel, 1, output);
    return true;
}

void mon::showSlotStates(int panel, const float *multi)
{
    const unsigned bits1 = lowByte(multi[24]), bits2 = lowByte(multi[25]);
    for (int k = 0; k < 6; ++k) {
        const QByteArray k1 = "ESTADO_R1_F" + QByteArray::number(k) + "_ESTADO";
        const QByteArray k2 = "ESTADO_R2_F" + QByteArray::number(k) + "_ESTADO";
        SetCtrlVal(panel, k1.constData(), (bits1 >> k) & 1u);
        SetCtrlVal(panel, k2.constData(), (bits2 >> k) & 1u);
    }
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
    SetCtrlVal(panel, "ESTADO_HORA", now.time().toString(QStringLiteral("HH:mm:ss")));
}

int timer_hora(int panel, const char *, int event, void *, int, int)
{
    return mon::LiveScreen::tick(kClock, panel, event);
}
