#pragma once
// A device configuration screen's lifecycle, written once: the read with a visible
// "reading" state and its outcome, marks on the fields the operator changed (a field whose
// value returns to what was read is no longer marked), the refusal to save what was never
// read, the confirmation, the write and its outcome, and the question before closing with
// unsaved edits. One state line tells which of these the screen is in, with one wording per
// state from the label file and one colour scheme for every screen.
//
// Each configuration screen is a subclass: it loads its panel, creates its object on it and
// the object lives as long as the panel's window, holding what the screen keeps between
// callbacks. The panel's callbacks stay the entry points, each one line that forwards to the
// object (kit::onCommit, kit::onTick); the object's tick calls beginRead()/endRead(), its
// save confirmSave() then endSave(), its close confirmClose().
#include "journal/recorder.h"
#include "ui/runtime.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <utility>

class QWidget;

namespace kit {

enum class State {
    Reading,         // the read is under way: nothing on screen is the device's yet
    Read,            // every block was read: the fields show the device's configuration
    ReadFailed,      // nothing was read: the fields hold no device values, saving is off
    ReadPartial,     // some blocks were read, not all: incomplete, saving is off
    Edited,          // fields differ from what was read or saved, and are marked
    Saving,          // the write is under way
    Saved,           // the device took the write
    SaveRefused,     // the device answered with an exception: nothing marked was saved
    SaveUnreachable, // no valid answer: the changes may or may not have been taken
    Invalid,         // a number field holds no number: nothing was sent
};

enum class ReadOutcome { Complete, Failed, Partial };
enum class WriteOutcome { Saved, Refused, Unreachable };

// The outcome of a block writer's result (1 or -1), told apart by the engine's last result:
// an exception reply means the device refused, anything else that it could not be reached.
WriteOutcome writeOutcome(int writerResult);
// The outcome of several writes of one save: the worst of them.
WriteOutcome worse(WriteOutcome a, WriteOutcome b);

// The label of each state's wording (the first of kit labels), for tests and the layouts.
int stateLabel(State s);

struct ScreenControls {
    const char *status; // the state line: a text message
    const char *save;   // the save button, dimmed while saving is refused
};

class DeviceScreen : public QObject {
    Q_OBJECT
public:
    DeviceScreen(int panel, const ScreenControls &controls);
    ~DeviceScreen() override;
    // The screen attached to a panel; null when it has none.
    static DeviceScreen *of(int panel);
    // The panel of the open screen of this panel resource; 0 when none is open.
    static int openPanel(int resource);

    int panel() const { return m_panel; }
    State state() const { return m_state; }

    // Watches every input control of the panel (rings, spin boxes, number fields, text
    // fields, switches, check boxes) except the save button and those whose id ends with
    // one of `exceptSuffixes`.
    void trackFields(std::initializer_list<const char *> exceptSuffixes = {});
    void trackField(const char *id);

    void beginRead();
    // Complete: what the fields show now counts as read, marks cleared, saving allowed.
    void endRead(ReadOutcome outcome);
    bool hasRead() const { return m_read; }

    // A save's first step. False, with the reason on the state line, while no complete read
    // is on screen or a number field holds no number (that field is named and marked);
    // otherwise asks "SAVE CHANGES" and gives the answer. The caller then builds the image.
    bool confirmSave();
    // Shown while a save writes (the window repaints while the link waits). From beginSave to
    // endSave every write is recorded in the change journal with the bytes this screen read
    // as the bytes it replaces; a journal that could not be written is said on the state line.
    void beginSave();
    // Saved: what the fields show now counts as the device's, marks cleared. Otherwise the
    // marks stay, so the operator sees what still has to be saved.
    void endSave(WriteOutcome outcome);
    // One control written on its own the moment it changes (the relay contact switch):
    // reports the outcome; on success that control's value counts as the device's. Other
    // fields keep their marks.
    // beginImmediateWrite() first, so the write is recorded as a save's is.
    void beginImmediateWrite();
    void endImmediateWrite(const char *id, WriteOutcome outcome);

    // The program changed values itself (a rule that sets other fields): marks recomputed.
    void refreshMarks();
    bool hasUnsavedEdits() const;
    // A close's first step: with unsaved edits, asks whether to close and lose them.
    bool confirmClose();
    // Shows the state's wording again (after a language change).
    void relabel();

    // The fields currently marked as edited (ids), for the screens' reports and the tests.
    QStringList editedFields() const;

private:
    void show(State s);
    void fieldChanged(QWidget *w);
    void setMark(QWidget *w, const char *property, bool on);
    QVariant currentValue(QWidget *w) const;
    void takeCurrentAsRead();
    void startRecording();
    void stopRecording();

    int m_panel;
    ScreenControls m_controls;
    State m_state = State::Reading;
    bool m_read = false;
    QHash<QWidget *, QVariant> m_readValues; // tracked fields and their values as read
    QList<QPointer<QWidget>> m_fields;
    journal::ReadImage m_image; // the register bytes the last read pass brought
    std::unique_ptr<journal::Source> m_source;
};

// The screen of type S on a panel; null when the panel has none of that type.
template <class S>
S *screenOn(int panel)
{
    return dynamic_cast<S *>(DeviceScreen::of(panel));
}

// A panel callback's forward to its screen object: runs the handler, with the arguments
// given (a relay's row of its table, a slot's number), when the event is the one it answers
// and the panel carries a screen of that type (a callback that arrives after its screen was
// closed does nothing). Returns what the handler returns, else 0.
template <class S, class R, class... P, class... A>
int forward(int panel, int event, int answered, R (S::*handler)(P...), A &&...args)
{
    if (event != answered)
        return 0;
    S *s = screenOn<S>(panel);
    if (!s)
        return 0;
    if constexpr (std::is_void_v<R>) {
        (s->*handler)(std::forward<A>(args)...);
        return 0;
    } else {
        return (s->*handler)(std::forward<A>(args)...);
    }
}
template <class S, class R, class... P, class... A>
int onCommit(int panel, int event, R (S::*handler)(P...), A &&...args)
{
    return forward(panel, event, EVENT_COMMIT, handler, std::forward<A>(args)...);
}
template <class S, class R, class... P, class... A>
int onTick(int panel, int event, R (S::*handler)(P...), A &&...args)
{
    return forward(panel, event, EVENT_TIMER_TICK, handler, std::forward<A>(args)...);
}

// Relabels the state line of the screen on a panel, if it has one (after the panel's own
// labels changed with the language).
void relabelScreen(int panel);

// The program's notice for a change journal that could not be written by a write outside a
// screen's save (the configuration load, a password change): a message once the command has
// ended. Installed by the program at start.
void reportJournalFailures();

} // namespace kit
