#include "screens/kit/device_screen.h"

#include "link/engine.h"
#include "screens/kit/text.h"
#include "ui/number_field.h"
#include "ui/runtime.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <cmath>

namespace kit {

namespace {

constexpr const char *kScreenProperty = "tvkDeviceScreen";

// One colour scheme for every screen. Marked fields keep dark text on a pale amber ground,
// and an open ring list keeps the normal colours, so every state stays readable; a marked
// field that a mode dims keeps its mark, paler, with grey text, so it reads as dimmed.
constexpr const char *kStyle = R"(
*[edited="true"] { background-color: #fff0c2; color: #1a1a1a; }
*[edited="true"]:disabled { background-color: #f4efe2; color: #666666; }
QComboBox[edited="true"] QAbstractItemView { background-color: palette(base); color: palette(text);
  selection-background-color: palette(highlight); selection-color: palette(highlighted-text); }
QLineEdit[invalid="true"], QAbstractSpinBox[invalid="true"] { border: 2px solid #b3261e; }
QLabel[screenState="reading"] { color: #4a4a4a; }
QLabel[screenState="ok"] { color: #1e6b34; }
QLabel[screenState="edited"] { color: #8a5200; }
QLabel[screenState="error"] { color: #b3261e; font-weight: bold; }
)";

struct Wording {
    int label;
    const char *fallback;
    const char *tone; // the state line's "screenState" property
};

const Wording &wording(State s)
{
    static const Wording k[] = {
        {610, "Reading the configuration from the device…", "reading"},
        {611, "Values read from the device.", "ok"},
        {612, "The device did not answer while this screen was being read: the fields do not "
              "show its configuration and cannot be saved. Close this screen and open it again "
              "to retry.", "error"},
        {613, "Only part of the configuration could be read: what is shown is incomplete and "
              "cannot be saved. Close this screen and open it again to retry.", "error"},
        {614, "Changed fields are marked: they are not saved yet.", "edited"},
        {615, "Saving to the device…", "reading"},
        {616, "Saved to the device.", "ok"},
        {617, "The device refused the changes: the marked fields are not saved.", "error"},
        {618, "The device did not answer: the changes may not have been saved. Check the link "
              "and save again.", "error"},
        {619, "Not saved: the marked field \"%1\" does not hold a number.", "error"},
    };
    return k[int(s)];
}

void repolish(QWidget *w)
{
    w->style()->unpolish(w);
    w->style()->polish(w);
    w->update();
}

bool isInput(QWidget *w)
{
    return qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w)
           || qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractButton *>(w);
}

// Whether a field's value differs from the one read. A number the device holds as NaN is
// the same NaN on screen: it never counts as an edit by itself.
bool differs(const QVariant &now, const QVariant &read)
{
    if (now.typeId() == QMetaType::Double && read.typeId() == QMetaType::Double) {
        const double a = now.toDouble(), b = read.toDouble();
        return !(a == b || (std::isnan(a) && std::isnan(b)));
    }
    return now != read;
}

} // namespace

WriteOutcome writeOutcome(int writerResult)
{
    if (writerResult == 1)
        return WriteOutcome::Saved;
    return link_last_result == -3 && link_last_exception_code >= 0 ? WriteOutcome::Refused
                                                                     : WriteOutcome::Unreachable;
}

WriteOutcome worse(WriteOutcome a, WriteOutcome b)
{
    // Unreachable is the worst: nobody knows what the device holds.
    return int(a) > int(b) ? a : b;
}

int stateLabel(State s) { return wording(s).label; }

DeviceScreen::DeviceScreen(int panel, const ScreenControls &controls)
    : QObject(PanelWidget(panel)), m_panel(panel), m_controls(controls)
{
    if (QWidget *top = PanelWidget(panel)) {
        top->setProperty(kScreenProperty, QVariant::fromValue<QObject *>(this));
        // A layout's own style sheet is set before its controls are created; changed again
        // before the panel was ever polished, Qt keeps the first one for those controls and
        // the marks below would never show. Polished first, the new sheet replaces it.
        top->ensurePolished();
        top->setStyleSheet(top->styleSheet() + QString::fromLatin1(kStyle));
    }
    beginRead();
}

DeviceScreen::~DeviceScreen()
{
    journal::releaseImage(&m_image);
}

DeviceScreen *DeviceScreen::of(int panel)
{
    QWidget *top = PanelWidget(panel);
    return top ? qobject_cast<DeviceScreen *>(top->property(kScreenProperty).value<QObject *>())
               : nullptr;
}

int DeviceScreen::openPanel(int resource)
{
    const QString name = ui::panelName(resource);
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name)
            if (auto *s = qobject_cast<DeviceScreen *>(w->property(kScreenProperty).value<QObject *>()))
                if (PanelExists(s->panel())) // a discarded panel's window goes a moment later
                    return s->panel();
    return 0;
}

void relabelScreen(int panel)
{
    if (DeviceScreen *s = DeviceScreen::of(panel)) {
        s->refreshMarks(); // rebuilding a list passes through other values
        s->relabel();
    }
}

void DeviceScreen::trackFields(std::initializer_list<const char *> exceptSuffixes)
{
    QWidget *top = PanelWidget(m_panel);
    if (!top)
        return;
    for (QWidget *w : top->findChildren<QWidget *>()) {
        const QString name = w->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || !isInput(w)
            || name == QLatin1String(m_controls.save))
            continue; // Qt's own parts of a control (a spin box's text) are not fields
        if (w->parentWidget() && isInput(w->parentWidget()))
            continue;
        if (qobject_cast<QAbstractButton *>(w) && !qobject_cast<QAbstractButton *>(w)->isCheckable())
            continue; // a command button holds no value
        bool excluded = false;
        for (const char *s : exceptSuffixes)
            excluded = excluded || name.endsWith(QLatin1String(s));
        if (!excluded)
            trackField(name.toLatin1().constData());
    }
}

void DeviceScreen::trackField(const char *id)
{
    QWidget *w = CtrlWidget(m_panel, id);
    if (!w || m_readValues.contains(w))
        return;
    m_readValues.insert(w, QVariant());
    m_fields.append(w);
    const auto changed = [this, w] { fieldChanged(w); };
    if (auto *n = qobject_cast<TvkNumber *>(w))
        connect(n, &QLineEdit::textChanged, this, changed);
    else if (auto *le = qobject_cast<QLineEdit *>(w))
        connect(le, &QLineEdit::textChanged, this, changed);
    else if (auto *c = qobject_cast<QComboBox *>(w))
        connect(c, &QComboBox::currentIndexChanged, this, changed);
    else if (auto *s = qobject_cast<QSpinBox *>(w))
        connect(s, &QSpinBox::valueChanged, this, changed);
    else if (auto *d = qobject_cast<QDoubleSpinBox *>(w))
        connect(d, &QDoubleSpinBox::valueChanged, this, changed);
    else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
        b->setAttribute(Qt::WA_StyledBackground); // a switch paints itself: the mark is behind it
        connect(b, &QAbstractButton::toggled, this, changed);
    }
}

QVariant DeviceScreen::currentValue(QWidget *w) const
{
    return GetCtrlVal(m_panel, w->objectName().toLatin1().constData());
}

void DeviceScreen::setMark(QWidget *w, const char *property, bool on)
{
    if (!w || w->property(property).toBool() == on)
        return;
    w->setProperty(property, on);
    repolish(w);
    // The caption beside a field, where the layout has one, is marked with it.
    if (QWidget *top = PanelWidget(m_panel))
        if (auto *caption = top->findChild<QWidget *>(w->objectName() + QLatin1String("_LABEL")))
            if (caption->property(property).toBool() != on) {
                caption->setProperty(property, on);
                repolish(caption);
            }
}

void DeviceScreen::takeCurrentAsRead()
{
    for (const QPointer<QWidget> &w : m_fields)
        if (w) {
            m_readValues[w] = currentValue(w);
            setMark(w, "edited", false);
        }
}

void DeviceScreen::fieldChanged(QWidget *w)
{
    if (!m_read)
        return; // before a complete read nothing on screen is the device's: nothing to mark
    setMark(w, "edited", differs(currentValue(w), m_readValues.value(w)));
    refreshMarks();
}

void DeviceScreen::refreshMarks()
{
    if (!m_read)
        return;
    for (const QPointer<QWidget> &w : m_fields)
        if (w)
            setMark(w, "edited", differs(currentValue(w), m_readValues.value(w)));
    const bool edited = hasUnsavedEdits();
    if (edited && m_state != State::Edited)
        show(State::Edited);
    else if (!edited && m_state == State::Edited)
        show(State::Read);
}

bool DeviceScreen::hasUnsavedEdits() const
{
    if (!m_read)
        return false;
    for (const QPointer<QWidget> &w : m_fields)
        if (w && differs(currentValue(w), m_readValues.value(w)))
            return true;
    return false;
}

QStringList DeviceScreen::editedFields() const
{
    QStringList out;
    for (const QPointer<QWidget> &w : m_fields)
        if (w && w->property("edited").toBool())
            out << w->objectName();
    out.sort();
    return out;
}

void DeviceScreen::beginRead()
{
    m_read = false;
    journal::beginCapture(&m_image);
    for (const QPointer<QWidget> &w : m_fields)
        if (w)
            setMark(w, "edited", false);
    show(State::Reading);
}

void DeviceScreen::endRead(ReadOutcome outcome)
{
    journal::endCapture(&m_image);
    m_read = outcome == ReadOutcome::Complete;
    if (m_read)
        takeCurrentAsRead();
    show(outcome == ReadOutcome::Complete  ? State::Read
         : outcome == ReadOutcome::Partial ? State::ReadPartial
                                           : State::ReadFailed);
}

bool DeviceScreen::confirmSave()
{
    // Without a complete read the fields hold the layout's defaults, not the device's
    // configuration: writing them would overwrite it.
    if (!m_read) {
        show(m_state == State::ReadPartial ? State::ReadPartial : State::ReadFailed);
        return false;
    }
    for (const QPointer<QWidget> &w : m_fields) {
        auto *n = qobject_cast<TvkNumber *>(w.data());
        if (n && !n->holdsNumber()) {
            show(State::Invalid);
            QString caption = GetCtrlAttribute(m_panel, n->objectName().toLatin1().constData(),
                                               ATTR_LABEL_TEXT).toString();
            // A field without a caption (a curve point in a table) goes by the last part of
            // its id ("OUT_ANAL_X1": "X1").
            if (caption.isEmpty())
                caption = n->objectName().section(QLatin1Char('_'), -1);
            QString line = text(wording(State::Invalid).label, wording(State::Invalid).fallback);
            line = line.contains(QLatin1String("%1")) ? line.arg(caption)
                                                      : line + QLatin1Char(' ') + caption;
            SetCtrlVal(m_panel, m_controls.status, line);
            n->setFocus();
            return false;
        }
    }
    return ConfirmPopup(text(700, "SAVE CHANGES"), text(701, "Are you sure you want to save changes?"))
           == 1;
}

void DeviceScreen::startRecording()
{
    QString name;
    if (QWidget *top = PanelWidget(m_panel))
        name = top->objectName();
    m_source = std::make_unique<journal::Source>(name);
    journal::holdImage(&m_image);
}

// Ends what startRecording() began; a journal that could not be written is said after the
// state's own wording (the save itself went on).
void DeviceScreen::stopRecording()
{
    journal::releaseImage(&m_image);
    m_source.reset();
    if (!journal::takeWriteFailure())
        return;
    const QString line = GetCtrlVal(m_panel, m_controls.status).toString();
    SetCtrlVal(m_panel, m_controls.status,
               line + QLatin1Char(' ')
                   + text(800, "The change history could not be written: this change is not "
                               "in it."));
}

void DeviceScreen::beginSave()
{
    show(State::Saving);
    startRecording();
}

void DeviceScreen::endSave(WriteOutcome outcome)
{
    if (outcome == WriteOutcome::Saved) {
        takeCurrentAsRead();
        show(State::Saved);
    } else {
        show(outcome == WriteOutcome::Refused ? State::SaveRefused : State::SaveUnreachable);
    }
    stopRecording();
}

void DeviceScreen::beginImmediateWrite() { startRecording(); }

void DeviceScreen::endImmediateWrite(const char *id, WriteOutcome outcome)
{
    QWidget *w = CtrlWidget(m_panel, id);
    if (outcome == WriteOutcome::Saved) {
        if (w && m_readValues.contains(w)) {
            m_readValues[w] = currentValue(w);
            setMark(w, "edited", false);
        }
        show(hasUnsavedEdits() ? State::Edited : State::Saved);
    } else {
        if (w && m_readValues.contains(w))
            setMark(w, "edited", true);
        show(outcome == WriteOutcome::Refused ? State::SaveRefused : State::SaveUnreachable);
    }
    stopRecording();
}

bool DeviceScreen::confirmClose()
{
    if (!hasUnsavedEdits())
        return true;
    // "Yes" loses the edits: Enter answers no.
    return ConfirmPopupDefaultNo(text(620, "UNSAVED CHANGES"),
                        text(621, "Some changes have not been saved to the device.\n"
                                  "Close this screen and lose them?"))
           == 1;
}

void DeviceScreen::relabel() { show(m_state); }

void reportJournalFailures()
{
    journal::setFailureListener([] {
        // After the command that wrote: a screen's save says it on its own state line first.
        QTimer::singleShot(0, [] {
            QString why;
            if (journal::takeWriteFailure(&why))
                MessagePopup(text(801, "CHANGE HISTORY"),
                             text(802, "The change history could not be written: the change "
                                       "was sent to the device but is not in the history.")
                                 + QLatin1Char('\n') + why);
        });
    });
}

void DeviceScreen::show(State s)
{
    m_state = s;
    const Wording &w = wording(s);
    QString line = text(w.label, w.fallback);
    if (s == State::Invalid)
        line.replace(QLatin1String(" \"%1\""), QString()).replace(QLatin1String("%1"), QString());
    SetCtrlVal(m_panel, m_controls.status, line);
    if (QWidget *status = CtrlWidget(m_panel, m_controls.status)) {
        status->setProperty("screenState", QString::fromLatin1(w.tone));
        repolish(status);
    }
    // Saving is offered only while the fields hold what a complete read brought.
    const bool canSave = m_read && s != State::Saving;
    SetCtrlAttribute(m_panel, m_controls.save, ATTR_DIMMED, !canSave);
}

} // namespace kit
