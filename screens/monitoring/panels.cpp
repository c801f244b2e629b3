// The monitoring panels and callbacks, registered with the panel runtime.
#include "screens/monitoring/internal.h"
#include "screens/monitoring/monitoring.h"

#include "device/measurements.h"
#include "ui/runtime.h"
#include "ui/widgets.h"

#include "ui_energia.h"
#include "ui_estado.h"
#include "ui_parametros.h"
#include "ui_reset_energia.h"
#include "ui_salida.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

// Each handle starts at 0, meaning no panel is open. LiveScreen::open and LiveScreen::close,
// LiveScreen's destructor and clearWhenDiscarded keep the screen handles naming a live panel or 0.
// LiveScreen::open sets panelOrigen to the window it hides, and close shows that window again.
int panelOrigen = 0;
int panelEstado = 0;
int panelParametros = 0;
int panelEnergia = 0;
int panelResetEnergia = 0;

void mon::makeDisplayOnly(int panel)
{
    QWidget *top = PanelWidget(panel);
    if (!top)
        return;
    // findChildren searches recursively, so rings and switches on nested pages, such as tab pages,
    // are covered too. Every other kind of control keeps its input.
    for (QWidget *w : top->findChildren<QWidget *>()) {
        const bool ring = qobject_cast<QComboBox *>(w) != nullptr;
        const bool toggle = qobject_cast<TvkSwitch *>(w) != nullptr;
        if (ring || toggle) {
            // Mouse events pass through the control to whatever lies beneath it. NoFocus keeps the
            // keyboard from reaching it, so arrow keys cannot change what it shows either.
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
            w->setFocusPolicy(Qt::NoFocus);
        }
    }
}

QString mon::scientificText(float v)
{
    return measurements::scientificText(v, QLocale());
}

QString mon::fittedMeasurementText(float v, const QFontMetrics &fm, int width)
{
    // NaN and infinity return the marker here, so they never reach formatting or width measuring.
    if (!std::isfinite(v))
        return QString::fromUtf8(kNoValue);
    const QString fixed = measurementText(v);
    // The fixed text is kept only when its measured advance fits the width. Otherwise the value
    // falls back to scientific notation.
    if (fm.horizontalAdvance(fixed) <= width)
        return fixed;
    return scientificText(v);
}

namespace {

// Pixels a line edit has for its text: the style's contents rectangle less the widget's
// own text margins and the two pixels it keeps on each side.
int textWidth(const QLineEdit *le)
{
    // Builds the same frame option a line edit uses when it lays out its own text, so the style
    // returns the rectangle the text really gets. The extra 2 * 2 pixels are the two pixels kept
    // on each side.
    QStyleOptionFrame opt;
    opt.initFrom(le);
    opt.rect = le->contentsRect();
    opt.lineWidth = le->hasFrame() ? le->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, le) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    const QRect r = le->style()->subElementRect(QStyle::SE_LineEditContents, &opt, le);
    const QMargins m = le->textMargins();
    return r.width() - m.left() - m.right() - 2 * 2;
}

} // namespace

void mon::showMeasurement(int panel, const char *ctrl, float v)
{
    auto *le = qobject_cast<QLineEdit *>(CtrlWidget(panel, ctrl));
    // A control that is missing or not a line edit has no width to fit. It gets the four-decimal
    // text, or the marker, without a tooltip.
    if (!le) {
        SetCtrlVal(panel, ctrl, std::isfinite(v) ? measurementText(v) : QString::fromUtf8(kNoValue));
        return;
    }
    const QString t = fittedMeasurementText(v, le->fontMetrics(), textWidth(le));
    le->setText(t);
    le->setCursorPosition(0); // should a style still clip it, the head shows, not a tail
    // For a finite value, the tooltip shows nine significant digits, which are enough to give back
    // any float exactly. For NaN or infinity, QString::number yields the raw text behind the
    // marker.
    le->setToolTip(std::isfinite(v) ? QLocale().toString(double(v), 'g', 9)
                                    : QString::number(double(v)));
}

bool monitoring_large_unit(float *value) { return measurements::toLargeUnit(value); }

// Panels are registered before their labellers. PANEL_SALIDA gets no labeller of its own here.
void monitoring_register()
{
    ui::registerPanel(PANEL_ESTADO, "PANEL_ESTADO", ui::makePanel<Ui::PanelEstado>);
    ui::registerPanel(PANEL_SALIDA, "PANEL_SALIDA", ui::makePanel<Ui::PanelSalida>);
    ui::registerPanel(PANEL_PARAMETROS, "PANEL_PARAMETROS", ui::makePanel<Ui::PanelParametros>);
    ui::registerPanel(PANEL_ENERGIA, "PANEL_ENERGIA", ui::makePanel<Ui::PanelEnergia>);
    ui::registerPanel(PANEL_RESET_ENERGIA, "PANEL_RESET_ENERGIA", ui::makePanel<Ui::PanelResetEnergia>);
    ui::registerPanelLabeller(PANEL_ESTADO, TVK_new_Poner_Etiquetas_Estado);
    ui::registerPanelLabeller(PANEL_PARAMETROS, TVK_new_Poner_Etiquetas_PARAMETROS);
    ui::registerPanelLabeller(PANEL_ENERGIA, energy_label_panel);
    ui::registerPanelLabeller(PANEL_RESET_ENERGIA, energy_reset_label_panel);

    // Each name must match the callback name a layout gives, or that control's events reach
    // nothing.
    ui::registerCallback("TVK_new_Estado", TVK_new_Estado);
    ui::registerCallback("TVK_new_Terminar_Estado", TVK_new_Terminar_Estado);
    ui::registerCallback("TVK_new_Timeloop_Estado", TVK_new_Timeloop_Estado);
    ui::registerCallback("TVK_new_Timeloop_Estado_2", TVK_new_Timeloop_Estado_2);
    ui::registerCallback("timer_hora", timer_hora);
    ui::registerCallback("TVK_parametros_red", TVK_parametros_red);
    ui::registerCallback("TVK_new_Terminar_Tomadatos", TVK_new_Terminar_Tomadatos);
    ui::registerCallback("TVK_new_datos_timeloop", TVK_new_datos_timeloop);
    ui::registerCallback("TVK_new_Energia", TVK_new_Energia);
    ui::registerCallback("TVK_new_energia_timeloop", TVK_new_energia_timeloop);
    ui::registerCallback("TVK_new_Terminar_Energia", TVK_new_Terminar_Energia);
    ui::registerCallback("TVK_new_Reset_Energia", TVK_new_Reset_Energia);
    ui::registerCallback("TQ50_reset_ener_cont", TQ50_reset_ener_cont);
    ui::registerCallback("TQ50_Terminar_Contrasena_Ener", TQ50_Terminar_Contrasena_Ener);
    ui::registerCallback("trend_open_status", trend_open_status);
    ui::registerCallback("trend_open_network", trend_open_network);
    ui::registerCallback("trend_open_energy", trend_open_energy);
}
