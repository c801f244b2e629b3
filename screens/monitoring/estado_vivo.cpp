// Status screen, after its snapshot: the live poll of eight reads and the PC clock.
#include "screens/monitoring/internal.h"
#include "screens/monitoring/monitoring.h"

#include "device/accessors.h"
#include "ui/runtime.h"

#include <QByteArray>
#include <QDateTime>
#include <QLocale>

namespace {

// Present value and gauge limits of one analog output on its tab page.
void salidaEnVivo(int panel, int page, const float *v)
{
    int p = 0;
    if (GetPanelHandleFromTabPage(panel, "ESTADO_SALIDAS", page, &p) < 0)
        return;
    SetCtrlVal(p, "SALIDA_VALOR", double(v[12]));
    SetCtrlAttribute(p, "SALIDA_VALOR", ATTR_MIN_VALUE, v[1] == 1.0f ? -20.0 : 0.0);
    // A quarter of headroom while the output is above its full scale.
    const double fondo = double(kit::toInteger(v[4]));
    SetCtrlAttribute(p, "SALIDA_VALOR", ATTR_MAX_VALUE, fondo * (v[4] < v[12] ? 1.25 : 1.0));
}

} // namespace

int TVK_new_Timeloop_Estado_2(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_TIMER_TICK)
        return 0;
    ResetTimer(panel, "ESTADO_TIMER_2");
    SetCtrlAttribute(panel, "ESTADO_TIMER_2", ATTR_ENABLED, false);

    float pos[5] = {};
    int ext[10] = {};
    if (TVK_new_Brix_Leer_Potenciometros(Puerto, Identidad, pos, DEVICE_LINK) != 1)
        return 0;
    if (TVK_new_Brix_Leer_Pot_Extremos(Puerto, Identidad, ext, DEVICE_LINK) != 1)
        return 0;
    for (int n = 1; n <= 5; ++n) {
        const double bajo = ext[2 * n - 2] / 10.0, alto = ext[2 * n - 1] / 10.0;
        SetCtrlVal(panel, ("ESTADO_POT_" + QByteArray::number(n)).constData(),
                   bajo + (alto - bajo) * double(pos[n - 1]) / 100.0);
    }

    float din[8] = {};
    if (TVK_new_Brix_Leer_In_Digital(Puerto, Identidad, din, DEVICE_LINK) != 1)
        return 0;
    SetCtrlVal(panel, "ESTADO_ENTRADA_1", kit::toInteger(din[0]));
    SetCtrlVal(panel, "ESTADO_ENTRADA_2", kit::toInteger(din[1]));
    SetCtrlVal(panel, "ESTADO_PULSOS_1", kit::toInteger(din[4]));
    SetCtrlVal(panel, "ESTADO_PULSOS_2", kit::toInteger(din[5]));
    SetCtrlVal(panel, "ESTADO_CONF_ENTRADA_1", kit::toInteger(din[6]));
    SetCtrlVal(panel, "ESTADO_CONF_ENTRADA_2", kit::toInteger(din[7]));
    const unsigned contactos = mon::byteBajo(din[2]), indicadores = mon::byteBajo(din[3]);
    for (int n = 1; n <= 2; ++n) {
        const unsigned bit = (contactos >> (n - 1)) & 1u;
        const QByteArray rele = "ESTADO_RELE_" + QByteArray::number(n);
        SetCtrlVal(panel, rele.constData(), bit);
        SetCtrlAttribute(panel, rele.constData(), ATTR_IMAGE_FILE, bit ? "NO.ico" : "NC.ico");
        SetCtrlVal(panel, ("ESTADO_INDICADOR_" + QByteArray::number(n)).constData(),
                   (indicadores >> (n - 1)) & 1u);
    }

    float ai[11] = {};
    if (TVK_new_Brix_Leer_In_Anal(Puerto, Identidad, ai, DEVICE_LINK) != 1)
        return 0;
    SetCtrlVal(panel, "ESTADO_AI", double(ai[9]));
    mon::ponerMedida(panel, "ESTADO_AI_VALOR_10", ai[10]);
    SetCtrlAttribute(panel, "ESTADO_AI", ATTR_MAX_VALUE, double(ai[1]));
    SetCtrlVal(panel, "ESTADO_AI_VALOR_0", kit::toInteger(ai[0]));

    float salida[13] = {};
    if (TVK_new_Brix_Leer_Out_Anal(Puerto, Identidad, salida, DEVICE_LINK) != 1)
        return 0;
    salidaEnVivo(panel, 0, salida);
    if (TVK_new_Brix_Leer_Out_Anal_2(Puerto, Identidad, salida, DEVICE_LINK) != 1)
        return 0;
    salidaEnVivo(panel, 1, salida);

    float multi[26] = {};
    if (TVK_new_Brix_Leer_Conf_Multi_Reles(Puerto, Identidad, multi, DEVICE_LINK) != 1)
        return 0;
    const unsigned bits1 = mon::byteBajo(multi[24]), bits2 = mon::byteBajo(multi[25]);
    for (int k = 0; k < 6; ++k) {
        const QByteArray k1 = "ESTADO_R1_F" + QByteArray::number(k) + "_ESTADO";
        const QByteArray k2 = "ESTADO_R2_F" + QByteArray::number(k) + "_ESTADO";
        SetCtrlVal(panel, k1.constData(), (bits1 >> k) & 1u);
        SetCtrlVal(panel, k2.constData(), (bits2 >> k) & 1u);
    }

    ResetTimer(panel, "ESTADO_TIMER_2");
    SetCtrlAttribute(panel, "ESTADO_TIMER_2", ATTR_ENABLED, true);
    return 0;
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
    if (event != EVENT_TIMER_TICK)
        return 0;
    ResetTimer(panel, "ESTADO_TIMER_HORA");
    SetCtrlAttribute(panel, "ESTADO_TIMER_HORA", ATTR_ENABLED, false);
    TVK_new_Tiempo(panel);
    ResetTimer(panel, "ESTADO_TIMER_HORA");
    SetCtrlAttribute(panel, "ESTADO_TIMER_HORA", ATTR_ENABLED, true);
    return 0;
}
