// Inputs-and-outputs hub: four buttons for the analog input, the two analog outputs and the
// digital inputs. It also registers the panels and callbacks of those screens.
#include "screens/config/common.h"
#include "screens/config/config.h"
#include "screens/config/in_out.h"

#include "i18n/labels.h"
#include "screens/kit/device_screen.h"
#include "screens/kit/text.h"
#include "ui/runtime.h"

#include <QApplication>
#include <QWidget>

#include "ui_entrada_analogica.h"
#include "ui_entradas_digitales.h"
#include "ui_in_out.h"
#include "ui_salida_analogica.h"

namespace {

// The open hub: lives on its panel and knows the window it returns to.
class InOutHub : public QObject {
public:
    // The hub is parented to its panel's widget, so Qt deletes it when that widget goes; nothing
    // else keeps a pointer to it.
    InOutHub(int panel, int opener) : QObject(PanelWidget(panel)), m_panel(panel), m_opener(opener) {}

    // The hub on a panel's window; null when it is no hub's.
    static InOutHub *on(const QWidget *w)
    {
        // Only the window's direct children are searched, and the first hub found is returned. A
        // null widget, or one with no hub child, gives null.
        if (w)
            for (QObject *c : w->children())
                if (auto *hub = dynamic_cast<InOutHub *>(c))
                    return hub;
        return nullptr;
    }
    int panel() const { return m_panel; }

    void close()
    {
        // The opener is copied out first: discarding the panel destroys this hub along with its
        // widget, so m_opener cannot be read after that call.
        const int opener = m_opener;
        DiscardPanel(m_panel); // this object goes with its panel
        DisplayPanel(opener);
    }

private:
    int m_panel;
    int m_opener;
};

// Both analog outputs use one layout; the second one's panel carries its own name and calls
// the output-2 entry points (the same callback names with "_2" appended).
QWidget *makeOutput2()
{
    // Starts from the same generated layout as output 1; only the object name and the callback
    // names change.
    QWidget *w = ui::makePanel<Ui::PanelOutAnal>();
    w->setObjectName("PANEL_OUT_ANAL_2");
    // findChildren walks every descendant, not only direct children, so every control's callback
    // is renamed. For example, "Grafico" becomes "Grafico_2" and "TVK_new_Salida_Anal" becomes
    // "TVK_new_Salida_Anal_2", which are the names io_register binds to the output-2 functions.
    // Controls whose "callback" property is empty keep no callback.
    for (QWidget *c : w->findChildren<QWidget *>()) {
        const QByteArray cb = c->property("callback").toByteArray();
        if (!cb.isEmpty())
            c->setProperty("callback", cb + "_2");
    }
    return w;
}

} // namespace

void TVK_new_Poner_Etiquetas_In_Out(int panel, char **)
{
    SetPanelAttribute(panel, ATTR_TITLE, kit::text(159));
    SetCtrlAttribute(panel, "IN_OUT_ENTRADA_ANAL", ATTR_LABEL_TEXT, kit::text(158));
    SetCtrlAttribute(panel, "IN_OUT_SALIDA_ANAL_1", ATTR_LABEL_TEXT,
                     QString("%1 1").arg(kit::text(60)));
    SetCtrlAttribute(panel, "IN_OUT_SALIDA_ANAL_2", ATTR_LABEL_TEXT,
                     QString("%1 2").arg(kit::text(60)));
    SetCtrlAttribute(panel, "IN_OUT_DIGITAL", ATTR_LABEL_TEXT, kit::text(59));
    SetCtrlAttribute(panel, "IN_OUT_CERRAR", ATTR_LABEL_TEXT, kit::text(449, "Exit"));
}

// Opens the hub from the calling window. The caller is remembered as the window to show again, and
// it is hidden only after the panel has loaded.
int TVK_new_IN_OUT(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    const int p = LoadPanel(0, kPanelFile, PANEL_IN_OUT);
    if (p < 0)
        return 0; // the calling window stays as it is
    // Ownership passes to the panel: the hub is found again later through InOutHub::on, not
    // through this pointer.
    new InOutHub(p, panel);
    HidePanel(panel);
    TVK_new_Poner_Etiquetas_In_Out(p, etiqueta);
    DisplayPanel(p);
    return 0;
}

// Closes the hub that lives on this panel. A commit on a panel with no hub does nothing, and other
// events are ignored.
int TVK_new_Terminar_In_Out(int panel, const char *, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        if (InOutHub *hub = InOutHub::on(PanelWidget(panel)))
            hub->close();
    return 0;
}

// For the hub resource, returns the panel of the first top-level window that holds a hub whose
// panel still exists, or 0 when none is open. Every other resource goes to the screen kit's
// lookup.
int io_open_panel(int resource)
{
    if (resource != PANEL_IN_OUT)
        return kit::DeviceScreen::openPanel(resource);
    for (QWidget *w : QApplication::topLevelWidgets())
        if (InOutHub *hub = InOutHub::on(w))
            if (PanelExists(hub->panel()))
                return hub->panel();
    return 0;
}

// Both analog outputs are registered on the same generated layout. The second uses makeOutput2, so
// its panel gets its own name and its controls call the "_2" entry points.
void io_register()
{
    ui::registerPanel(PANEL_IN_ANAL, "PANEL_IN_ANAL", ui::makePanel<Ui::PanelInAnal>);
    ui::registerPanel(PANEL_IN_OUT, "PANEL_IN_OUT", ui::makePanel<Ui::PanelInOut>);
    ui::registerPanel(PANEL_OUT_ANAL, "PANEL_OUT_ANAL", ui::makePanel<Ui::PanelOutAnal>);
    ui::registerPanel(PANEL_OUT_ANAL_2, "PANEL_OUT_ANAL_2", makeOutput2);
    ui::registerPanel(PANEL_OUT_DIGITAL, "PANEL_OUT_DIGITAL", ui::makePanel<Ui::PanelOutDigital>);
    ui::registerPanelLabeller(PANEL_IN_ANAL, TVK_new_Poner_Etiquetas_In_anal);
    ui::registerPanelLabeller(PANEL_IN_OUT, TVK_new_Poner_Etiquetas_In_Out);
    ui::registerPanelLabeller(PANEL_OUT_ANAL, TVK_new_Poner_Etiquetas_Out_Anal);
    ui::registerPanelLabeller(PANEL_OUT_ANAL_2, TVK_new_Poner_Etiquetas_Out_Anal_2);
    ui::registerPanelLabeller(PANEL_OUT_DIGITAL, TVK_new_Poner_Etiquetas_Out_Digital);

    // Maps each callback name to its function. A layout's "callback" property is resolved through
    // these names, so a control whose name is missing here is bound to nothing. That includes each
    // "_2" name makeOutput2 produces.
    const struct {
        const char *name;
        CtrlCallback cb;
    } callbacks[] = {
        {"TVK_new_IN_OUT", TVK_new_IN_OUT},
        {"TVK_new_Terminar_In_Out", TVK_new_Terminar_In_Out},
        {"TVK_new_Anal_Input", TVK_new_Anal_Input},
        {"TVK_new_Timeloop_In_anal", TVK_new_Timeloop_In_anal},
        {"TVK_new_Timeloop_AI_Val", TVK_new_Timeloop_AI_Val},
        {"TVK_new_Entrada_Anal", TVK_new_Entrada_Anal},
        {"TVK_new_Fondo_Escala", TVK_new_Fondo_Escala},
        {"TVK_new_Anal_In_Modo", TVK_new_Anal_In_Modo},
        {"TVK_new_Guardar_Anal_In", TVK_new_Guardar_Anal_In},
        {"TVK_new_Terminar_In_Anal", TVK_new_Terminar_In_Anal},
        {"TVK_new_Anal_Output", TVK_new_Anal_Output},
        {"TVK_new_Timeloop_Out_anal", TVK_new_Timeloop_Out_anal},
        {"Grafico", Grafico},
        {"TVK_new_Timeloop_AO_Valor", TVK_new_Timeloop_AO_Valor},
        {"TVK_new_Estado_control_manual", TVK_new_Estado_control_manual},
        {"TVK_new_Anal_Out_Modo", TVK_new_Anal_Out_Modo},
        {"TVK_new_Salida_Anal", TVK_new_Salida_Anal},
        {"TVK_new_Fondo_Escala_OUT", TVK_new_Fondo_Escala_OUT},
        {"TVK_new_Guardar_Anal_Out", TVK_new_Guardar_Anal_Out},
        {"TVK_new_Terminar_Out_Anal", TVK_new_Terminar_Out_Anal},
        {"TVK_new_Anal_Output_2", TVK_new_Anal_Output_2},
        {"TVK_new_Timeloop_Out_anal_2", TVK_new_Timeloop_Out_anal_2},
        {"Grafico_2", Grafico_2},
        {"TVK_new_Timeloop_AO_Valor_2", TVK_new_Timeloop_AO_Valor_2},
        {"TVK_new_Estado_control_manual_2", TVK_new_Estado_control_manual_2},
        {"TVK_new_Anal_Out_Modo_2", TVK_new_Anal_Out_Modo_2},
        {"TVK_new_Salida_Anal_2", TVK_new_Salida_Anal_2},
        {"TVK_new_Fondo_Escala_OUT_2", TVK_new_Fondo_Escala_OUT_2},
        {"TVK_new_Guardar_Anal_Out_2", TVK_new_Guardar_Anal_Out_2},
        {"TVK_new_Terminar_Out_Anal_2", TVK_new_Terminar_Out_Anal_2},
        {"TVK_new_Digital_Input", TVK_new_Digital_Input},
        {"TVK_new_Timeloop_Out_digital", TVK_new_Timeloop_Out_digital},
        {"TVK_new_Guardar_Out_Digital", TVK_new_Guardar_Out_Digital},
        {"TVK_new_Terminar_Out_Digital", TVK_new_Terminar_Out_Digital},
    };
    // Each name is registered once, in table order.
    for (const auto &c : callbacks)
        ui::registerCallback(c.name, c.cb);
}
