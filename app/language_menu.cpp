#include "app/language_menu.h"

#include "app/connect.h"
#include "app/shell.h"
#include "i18n/labels.h"
#include "i18n/language.h"
#include "ui/runtime.h"

namespace {

// Spanish and English rebuild the main window at once in the new language.
void rebuildMain(int oldPanel)
{
    const int fresh = principal_load();
    if (fresh < 0)
        return;
    panelLlamante = fresh;
    DiscardPanel(oldPanel);
    TVK_new_Poner_Etiquetas_PRINCIPAL(fresh, etiqueta);
    // A fresh window must not claim a state the program is not in: the protection item
    // and the link settings and connect switch are carried over.
    principal_protection_item(fresh);
    principal_restore_link_state(fresh);
    panelPrincipal = fresh;
    DisplayPanel(fresh);
}

} // namespace

void TVK_new_Cambia_Idioma_ESP(int, const char *, void *, int panel)
{
    Brix_CargarIdioma(1, {}, {});
    rebuildMain(panel);
}

void TVK_new_Cambia_Idioma_ENG(int, const char *, void *, int panel)
{
    Brix_CargarIdioma(2, {}, {});
    rebuildMain(panel);
}

void TVK_new_Cambia_Idioma_ALE(int, const char *, void *, int)
{
    Brix_CargarIdioma(3, "Warning!!!",
                      "Bitte, Starten Sie die Software, um die Änderungen zu übernehmen");
}

void TVK_new_Cambia_Idioma_POR(int, const char *, void *, int)
{
    Brix_CargarIdioma(4, "Atenção!!!", "Por favor, Reinicie o software para aplicar as alterações");
}

void TVK_new_Cambia_Idioma_ITA(int, const char *, void *, int)
{
    Brix_CargarIdioma(5, "Avvertenza!!!",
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
