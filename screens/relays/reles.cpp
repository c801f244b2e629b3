// Relay configuration screen: opening from the hub, labelling, the one reading per opening,
// the NO/NC state switches (written at once) and closing back to the hub.
#include "screens/relays/reles.h"
#include "screens/relays/reles_internal.h"

#include "device/accessors.h"
#include "device/write_seam.h"
#include "i18n/labels.h"
#include "link/engine.h"
#include "link/frames.h"
#include "screens/kit/device_screen.h"
#include "screens/kit/image.h"
#include "ui/number_field.h"
#include "ui/runtime.h"

#include <QGroupBox>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

int panelConfReles = 0;

namespace {

// Both relay columns get one fixed width, the widest any mode of either relay needs, so that
// a change of mode never moves the other relay or resizes the window: a column's width with
// every element shown is at least its width in any mode, since a mode only hides elements.
// The columns scroll up and down inside the window, whose footer (state, save, exit) stays in
// view; the window is as tall as the columns with every element shown, or the screen.
void sizeColumns(int panel)
{
    QWidget *top = PanelWidget(panel);
    auto *scroll = top ? top->findChild<QScrollArea *>("relayColumnsScroll") : nullptr;
    QGroupBox *columns[] = {top ? top->findChild<QGroupBox *>("CONF_RELES_GRUPO_R1") : nullptr,
                            top ? top->findChild<QGroupBox *>("CONF_RELES_GRUPO_R2") : nullptr};
    if (!scroll || !columns[0] || !columns[1])
        return;
    top->ensurePolished(); // measured with the layout's style sheet applied
    auto relayout = [&] {
        for (QGroupBox *c : columns)
            for (QLayout *l : c->findChildren<QLayout *>())
                l->invalidate();
    };
    QList<QWidget *> hidden;
    for (QGroupBox *c : columns) {
        c->setMinimumWidth(0);
        c->setMaximumWidth(QWIDGETSIZE_MAX);
        for (QWidget *w : c->findChildren<QWidget *>())
            if (w->isHidden() && w->parentWidget() == c) {
                hidden << w;
                w->setVisible(true);
            }
    }
    relayout();
    int width = 0, height = 0;
    for (QGroupBox *c : columns) {
        width = std::max(width, c->minimumSizeHint().width());
        height = std::max(height, c->sizeHint().height());
    }
    for (QWidget *w : hidden)
        w->setVisible(false);
    relayout();
    for (QGroupBox *c : columns)
        c->setFixedWidth(width);
    QWidget *inner = scroll->widget();
    for (QLayout *l : inner->findChildren<QLayout *>())
        l->invalidate();
    const int bar = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
    scroll->setMinimumWidth(inner->minimumSizeHint().width() + bar + 2 * scroll->frameWidth());
    // Tall enough for the columns at their tallest; DisplayPanel keeps it on the screen.
    top->layout()->invalidate();
    const int rest = top->minimumSizeHint().height() - scroll->minimumSizeHint().height();
    top->resize(top->minimumSizeHint().width(), rest + height + 2 * scroll->frameWidth());
}

// Controls of the screen that the kit does not watch as the operator's edits: the NO/NC
// switches (written on their own the moment they change) and the slot state LEDs, and the
// indicators the handlers fill in.
constexpr std::initializer_list<const char *> kNotEdits = {
    "_ESTADO", "_AUX", "_AUX_1", "_AUX_2", "_ECO", "_CODIGO", "_GRUPO"};

void stopTimer(int panel)
{
    ResetTimer(panel, "CONF_RELES_TIMER");
    SetCtrlAttribute(panel, "CONF_RELES_TIMER", ATTR_ENABLED, false);
}

// A relay's nine values of the relay block on its controls, modes 4 and 5 folded onto ring
// value 4 with the multi switch telling them apart.
void showRelay(int panel, const relays::Relay &r, const float *block)
{
    using namespace relays;
    const float *v = block + r.valueBase;
    const long long m = kit::toInteger(v[0]);
    long long ring = m;
    if (m >= 4) {
        ring = 4;
        putValue(panel, r, "_MULTI", m == 4 ? 1 : 0);
    }
    putValue(panel, r, "_MODO", ring);
    // Hundredths, shown as the decimal number they stand for (250 as 2.5, 29 as 0.29).
    putValue(panel, r, "_VALOR_1", double(v[1]) / 100.0);
    putValue(panel, r, "_VALOR_2", double(v[2]) / 100.0);
    putValue(panel, r, ring < 3 ? "_FUNCION" : "_FUNCION_M3", kit::toInteger(v[3]));
    putValue(panel, r, "_VALOR_7", double(v[7]));
    putValue(panel, r, "_VALOR_8", double(v[8]));
    putValue(panel, r, "_ALARMA", kit::toInteger(v[5]));
    putValue(panel, r, "_OPCION", kit::toInteger(v[6]));
}

void showContact(int panel, const relays::Relay &r, bool open)
{
    relays::putValue(panel, r, "_ESTADO", open ? 1 : 0);
    SetCtrlAttribute(panel, relays::id(r, "_ESTADO_IMAGEN").constData(), ATTR_IMAGE_FILE,
                     open ? "NO.ico" : "NC.ico");
}

void showSlots(int panel, const relays::Relay &r, const float *block)
{
    const unsigned states = unsigned(kit::toInteger(block[r.slotStates])) & 0xFFu;
    for (int n = 0; n < 6; ++n) {
        SetCtrlVal(panel, relays::idSlot(r, n).constData(),
                   kit::toInteger(block[r.slotBase + n]));
        SetCtrlVal(panel, relays::idSlot(r, n, "_VALOR").constData(),
                   double(block[r.slotValueBase + n]));
        SetCtrlVal(panel, relays::idSlot(r, n, "_ESTADO").constData(), (states >> n) & 1u);
    }
}

} // namespace

namespace relays {

void putValue(int panel, const Relay &r, const char *suffix, const QVariant &value)
{
    SetCtrlVal(panel, id(r, suffix).constData(), value);
}

int readInteger(int panel, const QByteArray &control)
{
    const QVariant v = GetCtrlVal(panel, control.constData());
    return v.isValid() ? int(kit::toInteger(v.toDouble())) : -1;
}

double readReal(int panel, const QByteArray &control)
{
    return GetCtrlVal(panel, control.constData()).toDouble();
}

void showControl(int panel, const QByteArray &control, bool visible)
{
    SetCtrlAttribute(panel, control.constData(), ATTR_VISIBLE, visible);
}

void dimControl(int panel, const QByteArray &control, bool dimmed)
{
    SetCtrlAttribute(panel, control.constData(), ATTR_DIMMED, dimmed);
}

RelayScreen::RelayScreen(int panel)
    : DeviceScreen(panel, {"CONF_RELES_AVISO", "CONF_RELES_GUARDAR"})
{
}

RelayScreen::~RelayScreen()
{
    if (panelConfReles == panel())
        panelConfReles = 0;
}

void RelayScreen::read()
{
    beginRead();
    endRead(relay_screen_refresh(panel(), true));
}

// The NO/NC switch of a relay: its picture, and its register written alone at once. The
// state line tells whether the device took it; the switch is not one of the edits a save
// still has to write.
int RelayScreen::contactSwitch(const Relay &r)
{
    const int panel = this->panel();
    const QByteArray control = id(r, "_ESTADO");
    const int v = readInteger(panel, control);
    if (v != 0 && v != 1)
        return 0;
    SetCtrlAttribute(panel, id(r, "_ESTADO_IMAGEN").constData(), ATTR_IMAGE_FILE,
                     v ? "NO.ico" : "NC.ico");
    unsigned char data[2] = {0, static_cast<unsigned char>(v)};
    unsigned char request[304] = {};
    unsigned char reply[304] = {};
    beginImmediateWrite();
    const int result = writeseam::writeRegisters({Puerto, Identidad, Telefono, TCP_Puerto, IP},
                                                    r.contactRegister, 1, data, request, reply);
    endImmediateWrite(control.constData(), kit::writeOutcome(result == 1 ? 1 : -1));
    return result == 1 ? 0 : -1;
}

void RelayScreen::close()
{
    if (!confirmClose())
        return; // the operator keeps the screen and its unsaved changes
    if (panel() == panelConfReles)
        panelConfReles = 0;
    DiscardPanel(panel()); // this object goes with its panel
    DisplayPanel(panelConfReles1);
}

} // namespace relays

bool relay_screen_has_read()
{
    const auto *s = kit::screenOn<relays::RelayScreen>(panelConfReles);
    return s && s->hasRead();
}

void TVK_new_Poner_Etiquetas_Conf_Rele(int panel, char **)
{
    SetPanelAttribute(panel, ATTR_TITLE, kit::text(2));
    for (const char *e : {"CONF_RELES_R1_MODO", "CONF_RELES_R2_MODO"})
        SetCtrlAttribute(panel, e, ATTR_LABEL_TEXT, kit::text(406));
    for (const char *e : {"CONF_RELES_R1_ESTADO", "CONF_RELES_R2_ESTADO"})
        SetCtrlAttribute(panel, e, ATTR_LABEL_TEXT, kit::text(300));
    for (const char *e : {"CONF_RELES_R1_FUNCION", "CONF_RELES_R2_FUNCION"})
        SetCtrlAttribute(panel, e, ATTR_LABEL_TEXT, kit::text(301));
    for (const char *e : {"CONF_RELES_R1_TEXTO", "CONF_RELES_R2_TEXTO"})
        SetCtrlVal(panel, e, kit::text(302));
    for (const char *e : {"CONF_RELES_TEXTO_RELE", "CONF_RELES_TEXTO_RELE_2"})
        SetCtrlVal(panel, e, kit::text(75));
    for (const char *e : {"CONF_RELES_R2_OPCION", "CONF_RELES_R1_OPCION"}) {
        SetCtrlAttribute(panel, e, ATTR_LABEL_TEXT, kit::text(37));
        SetCtrlAttribute(panel, e, ATTR_ON_TEXT, kit::text(38));
        SetCtrlAttribute(panel, e, ATTR_OFF_TEXT, kit::text(39));
    }
    for (const char *e : {"CONF_RELES_TEXTO_219", "CONF_RELES_TEXTO_219_2"})
        SetCtrlVal(panel, e, kit::text(219));
    for (const relays::Relay &r : relays::kRelays)
        for (int n = 0; n < 6; ++n)
            SetCtrlAttribute(panel, relays::idSlot(r, n).constData(), ATTR_LABEL_TEXT,
                             kit::text(105) + QString(" %1").arg(n + 1));

    // Texts of the layout's own elements: captions, markers, ring items and buttons.
    for (const relays::Relay &r : relays::kRelays) {
        SetCtrlVal(panel, relays::id(r, "_VALOR_1_AUX1").constData(), kit::text(127) + " 1");
        // The range of the scaled values, written as the fields read numbers.
        SetCtrlVal(panel, relays::id(r, "_VALOR_1_AUX2").constData(),
                   QString::fromUtf8("0 \u2026 ") + TvkNumber::format(655.35, false));
        SetCtrlAttribute(panel, relays::id(r, "_VALOR_2").constData(), ATTR_LABEL_TEXT,
                         kit::text(127) + " 2");
        SetCtrlAttribute(panel, relays::id(r, "_VALOR_7").constData(), ATTR_LABEL_TEXT,
                         kit::text(127) + " 3");
        SetCtrlAttribute(panel, relays::id(r, "_VALOR_8").constData(), ATTR_LABEL_TEXT,
                         kit::text(127) + " 4");
        SetCtrlAttribute(panel, relays::id(r, "_FUNCION_M3").constData(), ATTR_LABEL_TEXT,
                         kit::text(301));
        SetCtrlAttribute(panel, relays::id(r, "_ALARMA").constData(), ATTR_LABEL_TEXT,
                         relays::kLabelAlarmType.text());
        SetCtrlVal(panel, relays::id(r, "_INACTIVO").constData(), kit::firstLine(452));
        // The contact switch says NO and NC as the mode ring does, in the language in use.
        const QString no = kit::text(680, "NO"), nc = kit::text(681, "NC");
        SetCtrlAttribute(panel, relays::id(r, "_ESTADO").constData(), ATTR_ON_TEXT, no);
        SetCtrlAttribute(panel, relays::id(r, "_ESTADO").constData(), ATTR_OFF_TEXT, nc);
        const struct {
            const char *suffix;
            QString text;
        } tips[] = {{"_ESTADO_IMAGEN", no + " / " + nc},
                      {"_CODIGO", kit::text(682, "Code")},
                      {"_GRUPO", kit::text(683, "Group")},
                      {"_AUX_1", kit::text(684, "Aux") + " 1"},
                      {"_AUX_2", kit::text(684, "Aux") + " 2"}};
        for (const auto &a : tips)
            if (QWidget *w = CtrlWidget(panel, relays::id(r, a.suffix).constData()))
                w->setToolTip(a.text);
        for (int n = 0; n < 6; ++n)
            for (const auto &[suffix, text] :
                 {std::pair{"_ECO", kit::text(301)}, std::pair{"_AUX", kit::text(684, "Aux")},
                  std::pair{"_ESTADO", kit::text(300)}})
                if (QWidget *w = CtrlWidget(panel, relays::idSlot(r, n, suffix).constData()))
                    w->setToolTip(text);
        SetCtrlAttribute(panel, relays::id(r, "_ABRIR").constData(), ATTR_LABEL_TEXT,
                         relays::kLabelSchematic.text());
        SetCtrlAttribute(panel, relays::id(r, "_ABRIR_ALARMA").constData(), ATTR_LABEL_TEXT,
                         relays::kLabelAlarmType.text());
        // Column heads of the slot table: caption, selection, value, echo, aux, state.
        const QString columns[relays::kMultiDecorations] = {QString(), kit::text(301), kit::text(127),
                                                        "#", "A", kit::text(300)};
        for (int k = 0; k < relays::kMultiDecorations; ++k)
            SetCtrlVal(panel,
                       (relays::id(r, "_MULTI_ADORNO_") + QByteArray::number(k + 1)).constData(),
                       columns[k]);
        for (int n = 0; n < 6; ++n)
            SetCtrlVal(panel, relays::idSlot(r, n, "_LIBRE").constData(), kit::firstLine(452));
    }
    SetCtrlAttribute(panel, "CONF_RELES_GUARDAR", ATTR_LABEL_TEXT, relays::kLabelSave.text());
    SetCtrlAttribute(panel, "CONF_RELES_SALIR", ATTR_LABEL_TEXT, kit::text(449));
    relays::fillRings(panel);
    sizeColumns(panel);
    kit::relabelScreen(panel);
}

int TVK_new_Conf_Reles_Soft(int panel, const char *, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    const int p = LoadPanel(0, kPanelFile, PANEL_CONF_RELES);
    if (p < 0)
        return 0; // the hub stays as it is
    panelConfReles1 = panel;
    panelConfReles = p;
    HidePanel(panel);
    TVK_new_Poner_Etiquetas_Conf_Rele(panelConfReles, etiqueta);
    // Says "reading" and keeps the save off until the tick has read every block.
    auto *screen = new relays::RelayScreen(panelConfReles);
    screen->trackFields(kNotEdits);
    ResetTimer(panelConfReles, "CONF_RELES_TIMER");
    SetCtrlAttribute(panelConfReles, "CONF_RELES_TIMER", ATTR_ENABLED, true);
    DisplayPanel(panelConfReles);
    return 0;
}

kit::ReadOutcome relay_screen_refresh(int panel, bool readRelayBlock)
{
    using namespace relays;
    stopTimer(panel);
    // A block that does not come in ends the pass: what was read before it stays on screen,
    // and the relay block's elements are on screen whenever this pass does not read them.
    const kit::ReadOutcome failure = readRelayBlock ? kit::ReadOutcome::Failed
                                             : kit::ReadOutcome::Partial;

    if (readRelayBlock) {
        float block[18] = {};
        if (TVK_new_Brix_Leer_Conf_Reles(Puerto, Identidad, block, DEVICE_LINK) != 1) {
            stopTimer(panel);
            return failure;
        }
        for (const Relay &r : kRelays)
            showRelay(panel, r, block);
    }

    float digital[8] = {};
    if (TVK_new_Brix_Leer_In_Digital(Puerto, Identidad, digital, DEVICE_LINK) != 1) {
        stopTimer(panel);
        return kit::ReadOutcome::Partial;
    }
    const unsigned contacts = unsigned(kit::toInteger(digital[2])) & 0xFFu;
    const unsigned indicators = unsigned(kit::toInteger(digital[3])) & 0xFFu;
    for (const Relay &r : kRelays)
        showContact(panel, r, (contacts >> r.contactBit) & 1u);
    SetCtrlVal(panel, "CONF_RELES_INDICADOR_1", indicators & 1u);
    SetCtrlVal(panel, "CONF_RELES_INDICADOR_2", (indicators >> 1) & 1u);

    float multi[26] = {};
    if (TVK_new_Brix_Leer_Conf_Multi_Reles(Puerto, Identidad, multi, DEVICE_LINK) != 1) {
        stopTimer(panel);
        return kit::ReadOutcome::Partial;
    }
    for (const Relay &r : kRelays)
        showSlots(panel, r, multi);

    // As if the operator had committed them: alarm types first, modes last.
    for (const Relay &r : kRelays)
        applyAlarmType(panel, r);
    for (const Relay &r : kRelays)
        applyMode(panel, r);
    return kit::ReadOutcome::Complete;
}

int TVK_new_Timeloop_Conf_Reles(int panel, const char *, int event, void *, int, int)
{
    return kit::onTick(panel, event, &relays::RelayScreen::read);
}

int TVK_new_Estado_R1(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &relays::RelayScreen::contactSwitch, relays::R1());
}

int TVK_new_Estado_R2(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &relays::RelayScreen::contactSwitch, relays::R2());
}

int TVK_new_Terminar_Conf_Reles(int panel, const char *, int event, void *, int, int)
{
    return kit::onCommit(panel, event, &relays::RelayScreen::close);
}
