// Password change popups: equipment (register 802) and relays (register 803). The two are
// one layout and one implementation; a row of kGemelos says what differs.
#include "screens/passwords/cambio.h"
#include "screens/passwords/claves.h"
#include "screens/passwords/passwords.h"

#include "screens/kit/navigation.h"
#include "screens/kit/text.h"
#include "screens/monitoring/monitoring.h"
#include "ui/runtime.h"

#include "ui_cambio_contrasena.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QShortcut>

#include <initializer_list>

namespace {


struct ChangeTwin {
    int resource;
    const passwordrules::PasswordRegister *passwordRegister;
    const char *saveCallback; // callbacks of its buttons
    const char *backCallback;
};

const ChangeTwin kEquipmentTwin{PANEL_CAMBIO_CONTRASENA_E, &passwordrules::kEquipment,
                           "TVK_new_Guardar_Cambio_Cont_E", "TVK_new_Volver_Contra_E"};
const ChangeTwin kRelayTwin{PANEL_CAMBIO_CONTRASENA_R, &passwordrules::kRelays,
                          "TVK_new_Guardar_Cambio_Cont_R", "TVK_new_Volver_Contra_R"};

// Enter in a field moves on to `next`, as Tab does, instead of reaching the panel.
class EnterMovesOn : public QObject {
public:
    EnterMovesOn(QWidget *next, QObject *parent) : QObject(parent), m_next(next) {}
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        const auto *k = static_cast<QKeyEvent *>(e);
        if ((k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)
            || (k->modifiers() & ~Qt::KeypadModifier))
            return false;
        m_next->setFocus(Qt::TabFocusReason);
        return true;
    }

private:
    QWidget *m_next;
};

template <const ChangeTwin &G>
QWidget *create()
{
    auto *w = new QWidget;
    Ui::PanelCambioContrasena form;
    form.setupUi(w);
    form.CAMBIO_CONTRASENA_GUARDAR->setProperty("callback", G.saveCallback);
    form.CAMBIO_CONTRASENA_VOLVER->setProperty("callback", G.backCallback);
    // Digits only, four at most, refused visibly. Enter moves on to the next field and, in
    // the repeated new password, saves as the save button does.
    QLineEdit *const fields[] = {form.CAMBIO_CONTRASENA_ACTUAL, form.CAMBIO_CONTRASENA_NUEVA,
                                 form.CAMBIO_CONTRASENA_REPETIR};
    for (QLineEdit *field : fields) {
        field->setValidator(
            new QRegularExpressionValidator(QRegularExpression("[0-9]{0,4}"), field));
        passwordrules::showRefusals(field, form.CAMBIO_CONTRASENA_AVISO);
    }
    // (The popup is a dialog panel: Enter that a field passes on presses its default
    // button, save.)
    form.CAMBIO_CONTRASENA_ACTUAL->installEventFilter(
        new EnterMovesOn(form.CAMBIO_CONTRASENA_NUEVA, form.CAMBIO_CONTRASENA_ACTUAL));
    form.CAMBIO_CONTRASENA_NUEVA->installEventFilter(
        new EnterMovesOn(form.CAMBIO_CONTRASENA_REPETIR, form.CAMBIO_CONTRASENA_NUEVA));
    // Escape goes back, as the back button does.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), w);
    QObject::connect(escape, &QShortcut::activated, form.CAMBIO_CONTRASENA_VOLVER,
                     &QAbstractButton::click);
    return w;
}

void closePopup(int popup)
{
    RemovePopup(popup);
    // Each opening loads a fresh popup: the typed passwords do not linger in a hidden one.
    DiscardPanel(popup);
}

void labelPanel(const ChangeTwin &g, int p)
{
    SetPanelAttribute(p, ATTR_TITLE, kit::text(g.passwordRegister->title));
    SetCtrlAttribute(p, "CAMBIO_CONTRASENA_NUEVA", ATTR_LABEL_TEXT, kit::text(213));
    SetCtrlAttribute(p, "CAMBIO_CONTRASENA_ACTUAL", ATTR_LABEL_TEXT, kit::text(215));
    SetCtrlAttribute(p, "CAMBIO_CONTRASENA_REPETIR", ATTR_LABEL_TEXT, passwordrules::label(661));
    SetCtrlAttribute(p, "CAMBIO_CONTRASENA_GUARDAR", ATTR_LABEL_TEXT, kit::text(535, "Save"));
    SetCtrlAttribute(p, "CAMBIO_CONTRASENA_VOLVER", ATTR_LABEL_TEXT, kit::text(536, "Back"));
}

int openPopup(const ChangeTwin &g)
{
    if (const int open = password_change_popup())
        closePopup(open);
    const int p = LoadPanel(0, kPanelFile, g.resource);
    if (p < 0)
        return p;
    labelPanel(g, p);
    if (QWidget *field = CtrlWidget(p, "CAMBIO_CONTRASENA_ACTUAL"))
        field->setFocus();
    return InstallPopup(p);
}

void menu(const ChangeTwin &g, int panel)
{
    panelOrigen = panel;
    HidePanel(panel);
    if (openPopup(g) < 0)
        DisplayPanel(panel); // no popup: the main window must not stay hidden
}

// Empties the fields named (typed passwords never stay longer than needed).
void clearField(int panel, std::initializer_list<const char *> ids)
{
    for (const char *id : ids)
        SetCtrlVal(panel, id, QString());
}

int saveChange(const ChangeTwin &g, int panel, int event)
{
    if (event != EVENT_COMMIT)
        return 0;
    QString current = GetCtrlVal(panel, "CAMBIO_CONTRASENA_ACTUAL").toString();
    QString newPassword = GetCtrlVal(panel, "CAMBIO_CONTRASENA_NUEVA").toString();
    QString repeated = GetCtrlVal(panel, "CAMBIO_CONTRASENA_REPETIR").toString();
    int p = 0, n = 0, r = 0;
    const bool okCurrent = passwordrules::parse(current, &p);
    const bool okNew = passwordrules::parse(newPassword, &n);
    const bool okRepeated = passwordrules::parse(repeated, &r);
    current.fill(QLatin1Char('0'));
    newPassword.fill(QLatin1Char('0'));
    repeated.fill(QLatin1Char('0'));

    // Current first, then new, then its repetition; nothing is sent unless all three hold.
    if (!okCurrent) {
        passwordrules::warnNotANumber();
        return -2;
    }
    if (p > passwordrules::kMaxPassword) {
        MessagePopup("ERROR", "MAx value for Password is 9998");
        return -2;
    }
    if (!okNew) {
        passwordrules::warnNotANumber();
        return -2;
    }
    if (n > passwordrules::kMaxPassword) {
        MessagePopup("ERROR", "MAx value for New Password is 9998");
        return -2;
    }
    // A typing slip in a masked field would lock the operator out of the device: the new
    // password counts only when it was typed the same way twice.
    if (!okRepeated || r != n) {
        clearField(panel, {"CAMBIO_CONTRASENA_NUEVA", "CAMBIO_CONTRASENA_REPETIR"});
        MessagePopup("ERROR", passwordrules::label(662));
        if (QWidget *field = CtrlWidget(panel, "CAMBIO_CONTRASENA_NUEVA"))
            field->setFocus();
        return -2;
    }
    if (!passwordrules::changeSequence(*g.passwordRegister, p, n)) {
        passwordrules::warnNotAccepted();
        return -1;
    }
    clearField(panel, {"CAMBIO_CONTRASENA_ACTUAL", "CAMBIO_CONTRASENA_NUEVA",
                   "CAMBIO_CONTRASENA_REPETIR"});
    // Says what happened under a title of its own.
    MessagePopup(passwordrules::label(670), passwordrules::label(669));
    // New passwords: protection is on again. The main window's item follows when the
    // popup is closed (goBack).
    Sin_Contrasena = 0;
    return 0;
}

int goBack(int panel, int event)
{
    if (event != EVENT_COMMIT)
        return 0;
    closePopup(panel);
    if (Sin_Contrasena == 0)
        kit::navigation().protectionChanged(panelOrigen); // label 467
    DisplayPanel(panelOrigen);
    return 0;
}

} // namespace

void TVK_new_Cambiar_Contrasena_Equipo(int, const char *, void *, int panel)
{
    menu(kEquipmentTwin, panel);
}

void TVK_new_Cambiar_Contrasena_Reles(int, const char *, void *, int panel)
{
    menu(kRelayTwin, panel);
}

int TVK_new_Visualiza_Pantalla_Contrasena_E(int, int) { return openPopup(kEquipmentTwin); }
int TVK_new_Visualiza_Pantalla_Contrasena_R(int, int) { return openPopup(kRelayTwin); }

int TVK_new_Guardar_Cambio_Cont_E(int panel, const char *, int event, void *, int, int)
{
    return saveChange(kEquipmentTwin, panel, event);
}

int TVK_new_Guardar_Cambio_Cont_R(int panel, const char *, int event, void *, int, int)
{
    return saveChange(kRelayTwin, panel, event);
}

int TVK_new_Volver_Contra_E(int panel, const char *, int event, void *, int, int)
{
    return goBack(panel, event);
}

int TVK_new_Volver_Contra_R(int panel, const char *, int event, void *, int, int)
{
    return goBack(panel, event);
}

int password_change_popup()
{
    // One popup at a time: opening one closes the other.
    if (const int p = ui::loadedPanel(PANEL_CAMBIO_CONTRASENA_E))
        return p;
    return ui::loadedPanel(PANEL_CAMBIO_CONTRASENA_R);
}

void password_change_register()
{
    ui::registerPanel(PANEL_CAMBIO_CONTRASENA_E, "PANEL_CAMBIO_CONTRASENA_E",
                      create<kEquipmentTwin>);
    ui::registerPanel(PANEL_CAMBIO_CONTRASENA_R, "PANEL_CAMBIO_CONTRASENA_R",
                      create<kRelayTwin>);
    ui::registerPanelLabeller(PANEL_CAMBIO_CONTRASENA_E,
                              [](int p, char **) { labelPanel(kEquipmentTwin, p); });
    ui::registerPanelLabeller(PANEL_CAMBIO_CONTRASENA_R,
                              [](int p, char **) { labelPanel(kRelayTwin, p); });
    ui::registerMenuCallback("TVK_new_Cambiar_Contrasena_Equipo",
                             TVK_new_Cambiar_Contrasena_Equipo);
    ui::registerMenuCallback("TVK_new_Cambiar_Contrasena_Reles",
                             TVK_new_Cambiar_Contrasena_Reles);
    ui::registerCallback("TVK_new_Guardar_Cambio_Cont_E", TVK_new_Guardar_Cambio_Cont_E);
    ui::registerCallback("TVK_new_Guardar_Cambio_Cont_R", TVK_new_Guardar_Cambio_Cont_R);
    ui::registerCallback("TVK_new_Volver_Contra_E", TVK_new_Volver_Contra_E);
    ui::registerCallback("TVK_new_Volver_Contra_R", TVK_new_Volver_Contra_R);
    ui::registerMenuCallback("TVK_QUIT_PASS", TVK_QUIT_PASS);
    ui::registerMenuCallback("TVK_New_Guardar_Conf", TVK_New_Guardar_Conf);
    ui::registerMenuCallback("TVK_New_Cargar_Conf", TVK_New_Cargar_Conf);
}

