#include "app/language_menu.h"

#include "app/connect.h"
#include "app/recent_devices.h"
#include "app/shell.h"
#include "i18n/labels.h"
#include "i18n/language.h"
#include "ui/runtime.h"

#include <QAction>
#include <QWidget>

namespace {

// The menu's items in the order of the language numbers (1 Spanish ... 5 Italian).
constexpr const char *kItems[] = {"MENU_IDIOMA_ESP", "MENU_IDIOMA_ENG", "MENU_IDIOMA_ALE",
                                  "MENU_IDIOMA_POR", "MENU_IDIOMA_ITA"};

// Spanish and English rebuild the main window at once in the new language.
void rebuildMain(int oldPanel)
{
    const int fresh = principal_load();
    if (fresh < 0)
        return;
    panelLlamante = fresh;
    const DeviceLink shown = principal_link_fields(oldPanel); // typed, or restored at start
    DiscardPanel(oldPanel);
    TVK_new_Poner_Etiquetas_PRINCIPAL(fresh, etiqueta);
    // A fresh window must not claim a state the program is not in: the protection item
    // and the link settings and connect switch are carried over, and the link settings
    // show what the old window showed.
    principal_protection_item(fresh);
    principal_restore_link_state(fresh);
    principal_show_link(fresh, shown);
    language_menu_mark(fresh);
    panelPrincipal = fresh;
    DisplayPanel(fresh);
}

// The languages that need a restart mark their item once the command is over (the stored
// language is the one the program runs in from the next start).
struct MarkAfter {
    int panel;
    ~MarkAfter() { language_menu_mark(panel); }
};

} // namespace

void language_menu_mark(int panel)
{
    QWidget *top = PanelWidget(panel);
    if (!top)
        return;
    const int stored = language_stored();
    for (int n = 1; n <= 5; ++n)
        if (auto *a = top->findChild<QAction *>(QLatin1String(kItems[n - 1]))) {
            a->setCheckable(true);
            a->setChecked(n == stored);
        }
}

void TVK_new_Cambia_Idioma_ESP(int, const char *, void *, int panel)
{
    language_load(1, {}, {});
    rebuildMain(panel);
}

void TVK_new_Cambia_Idioma_ENG(int, const char *, void *, int panel)
{
    language_load(2, {}, {});
    rebuildMain(panel);
}

void TVK_new_Cambia_Idioma_ALE(int, const char *, void *, int panel)
{
    const MarkAfter mark{panel};
    language_load(3, "Warning!!!",
                      "Bitte, Starten Sie die Software, um die Änderungen zu übernehmen");
}

void TVK_new_Cambia_Idioma_POR(int, const char *, void *, int panel)
{
    const MarkAfter mark{panel};
    language_load(4, "Atenção!!!", "Por favor, Reinicie o software para aplicar as alterações");
}

void TVK_new_Cambia_Idioma_ITA(int, const char *, void *, int panel)
{
    const MarkAfter mark{panel};
    language_load(5, "Avvertenza!!!",
                      "Per favore, Riavviare il software per applicare le modifiche");
}

void language_menu_register()
{
    ui::registerMenuCallback("TVK_new_Cambia_Idioma_ESP", TVK_new_Cambia_Idioma_ESP);
    ui::registerMenuCallback("TVK_new_Cambia_Idioma_ENG", TVK_new_Cambia_Idioma_ENG);
    ui::registerMenuCallback("TVK_new_Cambia_Idioma_ALE", TVK_new_Cambia_Idioma_ALE);
    ui::registerMenuCallback("TVK_new_Cambia_Idioma_POR", TVK_new_Cambia_Idioma_POR);
    ui::registerMenuCallback("TVK_new_Cambia_Idioma_ITA", TVK_new_Cambia_Idioma_ITA);
}
