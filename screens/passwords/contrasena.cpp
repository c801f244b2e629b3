// The password entry screen of the guarded paths, and the unlock without it while password
// protection is off. The device is the only judge of a password: what the operator typed
// goes to register 802 (equipment) or 803 (relays), and an accepted write opens the screen
// registered for that target.
#include "screens/passwords/contrasena.h"
#include "screens/passwords/claves.h"
#include "screens/passwords/passwords.h"

#include "device/accessors.h"
#include "i18n/labels.h"
#include "link/link.h"
#include "screens/kit/navigation.h"
#include "screens/kit/text.h"
#include "ui/runtime.h"
#include "ui/widgets.h"

#include "ui_contrasena.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

int Destino_Contrasena = 0;
int panelContrasena = 0;

namespace {


// What each target opens once unlocked (index 1 equipment, 2 relays).
GuardedOpener g_targets[3] = {};

// The device takes passwords 0..9998 (9999 is its password-change command, so it must never
// be typed here): the field accepts digits up to 9998 and nothing else, shown as dots.
void prepareField(int panel)
{
    auto *field = qobject_cast<QLineEdit *>(CtrlWidget(panel, "CONTRASENA_VALOR"));
    if (!field)
        return;
    static const QRegularExpression kUpTo9998(
        "[0-9]{0,3}|[0-8][0-9]{3}|9[0-8][0-9]{2}|99[0-8][0-9]|999[0-8]");
    field->setValidator(new QRegularExpressionValidator(kUpTo9998, field));
    // A key the field does not take is refused visibly, on the line under it.
    passwordrules::showRefusals(field,
                                qobject_cast<QLabel *>(CtrlWidget(panel, "CONTRASENA_AVISO")));
    field->setEchoMode(QLineEdit::Password);
    field->setFocus();
    // Enter in the field accepts, as the OK button does.
    if (auto *accept = qobject_cast<QAbstractButton *>(CtrlWidget(panel, "CONTRASENA_ACEPTAR")))
        QObject::connect(field, &QLineEdit::returnPressed, accept, &QAbstractButton::click);
}

// Forgets what was typed: the field is emptied (a refused password is typed again).
void clearFieldOf(int panel)
{
    if (auto *field = qobject_cast<QLineEdit *>(CtrlWidget(panel, "CONTRASENA_VALOR")))
        field->clear();
}

// The typed password as the device gets it: the low 16 bits of the field's integer. An
// empty field is 0, as an untouched numeric field would be.
unsigned readPassword(int panel)
{
    QString text = GetCtrlVal(panel, "CONTRASENA_VALOR").toString().trimmed();
    const unsigned password = static_cast<unsigned>(text.toLongLong()) & 0xFFFFu;
    text.fill(QChar('0'));
    return password;
}

// Writes a password, high byte first, to the target's register (802 or 803). Returns the
// writer's result (1 accepted); the writer reports a failed exchange itself.
int writePassword(int target, unsigned password)
{
    unsigned char data[2] = {static_cast<unsigned char>((password >> 8) & 0xFFu),
                              static_cast<unsigned char>(password & 0xFFu)};
    const int r = target == 1
                      ? TVK_new_Brix_Escribir_Contrasena_E(Puerto, Identidad, data, Telefono,
                                                           TCP_Puerto, IP)
                      : TVK_new_Brix_Escribir_Contrasena_R(Puerto, Identidad, data, Telefono,
                                                           TCP_Puerto, IP);
    data[0] = data[1] = 0;
    return r;
}

void refusalMessage() { MessagePopup(kit::text(325), kit::text(326)); }

// Opens what the target unlocks, hiding hidePanel. Without a screen registered for the
// target the device is unlocked all the same and the program goes back to the window the
// path started from. Returns the opener's result (negative: nothing opened).
int openTarget(int target, int hidePanel)
{
    if (target >= 1 && target <= 2 && g_targets[target])
        return g_targets[target](hidePanel);
    if (hidePanel != panelLlamante) {
        HidePanel(hidePanel);
        kit::navigation().returnTo(panelLlamante);
    }
    return 0;
}

void discardPasswordPanel()
{
    if (panelContrasena > 0)
        DiscardPanel(panelContrasena);
    panelContrasena = 0;
}

} // namespace

void password_gate_set_target(int target, GuardedOpener open)
{
    if (target >= 1 && target <= 2)
        g_targets[target] = open;
}

void TVK_new_Poner_Etiquetas_Contr_Eq(int panel, char **)
{
    SetPanelAttribute(panel, ATTR_TITLE, kit::text(211));
    SetCtrlAttribute(panel, "CONTRASENA_ACEPTAR", ATTR_LABEL_TEXT, kit::text(303));
    SetCtrlAttribute(panel, "CONTRASENA_SALIR", ATTR_LABEL_TEXT, kit::text(498));
    SetCtrlAttribute(panel, "CONTRASENA_VALOR", ATTR_LABEL_TEXT, kit::text(312));
}

void TVK_new_Poner_Etiquetas_Contr_Rele(int panel, char **)
{
    SetPanelAttribute(panel, ATTR_TITLE, kit::text(212));
    SetCtrlAttribute(panel, "CONTRASENA_ACEPTAR", ATTR_LABEL_TEXT, kit::text(303));
    SetCtrlAttribute(panel, "CONTRASENA_SALIR", ATTR_LABEL_TEXT, kit::text(498));
    SetCtrlAttribute(panel, "CONTRASENA_VALOR", ATTR_LABEL_TEXT, kit::text(311));
}

int password_gate_open(int target, int callingPanel)
{
    if (target != 1 && target != 2)
        return -1;
    panelLlamante = callingPanel;

    if (Sin_Contrasena == 0) {
        discardPasswordPanel(); // a screen left from an earlier opening goes first
        const int p = LoadPanel(0, kPanelFile, PANEL_CONTRASENA);
        if (p < 0)
            return -1;
        panelContrasena = p;
        HidePanel(callingPanel);
        Destino_Contrasena = target;
        ResetTimer(p, "CONTRASENA_TIMER");
        SetCtrlAttribute(p, "CONTRASENA_TIMER", ATTR_ENABLED, true);
        if (target == 1)
            TVK_new_Poner_Etiquetas_Contr_Eq(p, etiqueta);
        else
            TVK_new_Poner_Etiquetas_Contr_Rele(p, etiqueta);
        const QString closePopup = kit::text(498);
        if (!closePopup.isEmpty())
            SetCtrlAttribute(p, "CONTRASENA_SALIR", ATTR_LABEL_TEXT, closePopup);
        DisplayPanel(p);
        prepareField(p);
        return 0;
    }

    // Protection is off: both device passwords hold the unprotected-mode password.
    if (writePassword(target, unsigned(unprotected_password()) & 0xFFFFu) != 1) {
        refusalMessage();
        return -1;
    }
    return openTarget(target, callingPanel) < 0 ? -1 : 0;
}

int TVK_new_Timeloop_Contrasena(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_TIMER_TICK)
        return 0;
    ResetTimer(panel, "CONTRASENA_TIMER");
    SetCtrlAttribute(panel, "CONTRASENA_TIMER", ATTR_ENABLED, false);
    // One read of the password block per opening; what it holds changes nothing here and is
    // not kept.
    float passwordrules[2] = {};
    TVK_new_Brix_Leer_Contrasenas(Puerto, Identidad, passwordrules, Telefono, TCP_Puerto, IP);
    passwordrules[0] = passwordrules[1] = 0.0f;
    return 0;
}

int TVK_new_contrasena(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    const unsigned password = readPassword(panel);
    panelContrasena = panel;
    const int target = Destino_Contrasena;
    if (target != 1 && target != 2)
        return 0;

    if (writePassword(target, password) != 1) {
        clearFieldOf(panel);
        refusalMessage();
        return -1; // the screen stays open for another try
    }
    clearFieldOf(panel);
    if (openTarget(target, panel) < 0)
        return 0; // the guarded screen could not be loaded: this one stays
    // The guarded screens return to panelLlamante, never here: the password panel goes now.
    discardPasswordPanel();
    return 0;
}

int TVK_Terminar_Contrasena(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    if (panelContrasena <= 0)
        panelContrasena = panel;
    discardPasswordPanel();
    kit::navigation().returnTo(panelLlamante);
    return 0;
}

void password_entry_register()
{
    ui::registerPanel(PANEL_CONTRASENA, "PANEL_CONTRASENA", ui::makePanel<Ui::PanelContrasena>);
    ui::registerPanelLabeller(PANEL_CONTRASENA, TVK_new_Poner_Etiquetas_Contr_Eq);
    ui::registerPanelLabeller(PANEL_CONTRASENA, TVK_new_Poner_Etiquetas_Contr_Rele);
    ui::registerCallback("TVK_new_contrasena", TVK_new_contrasena);
    ui::registerCallback("TVK_new_Timeloop_Contrasena", TVK_new_Timeloop_Contrasena);
    ui::registerCallback("TVK_Terminar_Contrasena", TVK_Terminar_Contrasena);
}

void password_entry_reset_for_tests()
{
    Destino_Contrasena = 0;
    panelContrasena = 0;
    g_targets[1] = g_targets[2] = nullptr;
}
