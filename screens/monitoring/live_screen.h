#pragma once
// A polling screen: the status, network parameters and energy screens. Each open one is a
// LiveScreen object that lives with its panel's window (it goes when the window goes,
// however it goes) and owns its ticks, its closing and the marks on values that are no
// longer live. The callbacks the layouts name are one-line entry points into it.
//
// Opening loads the panel, remembers the calling window in panelOrigen and hides it, labels
// the panel, starts its timers and shows it; closing discards the panel and shows the calling
// window again.
//
// A timer's tick is one pass: the poll's blocks read from the device in order, each shown as
// it arrives; a pass ends at the first read that fails, so the requests on the wire are those
// of a screen that stops there. A tick first stops its own timer, so ticks never overlap, and
// starts a timer again whatever the pass brought: after a complete pass the poll's next timer
// (its own for a poll, another where a one-shot stage hands over), after a failed one its own
// again, so the next tick tries again and polling resumes by itself once the device answers.
//
// No old value passes for a live one. The controls of a block that failed, and of the blocks
// the pass did not reach, are marked stale at once (kit::markStale: greyed), and a line on
// the panel says when those values were last read ("last good read" and the time in the
// chosen language's way of writing it); a block read again clears its marks. While the
// program does not hold the link (never connected, closed, or given up after a drop) a pass
// asks nothing and marks all its blocks.
//
// An open screen keeps the link through an outage (link_keep_begin): a link the device
// dropped is not given up when opening it again fails, and the first exchange of each later
// pass tries once more to open it, so a device or gateway away for a while is polled again by
// itself, at no more than the screen's own tick rate; the marks stay until a pass reads again.
// Closing the screen lets go: a link still away then is given up (link_keep_end).
//
// A close asked for while a pass waits on the link calls the pass off through the panel
// runtime (ui::tickCalledOff): the exchange in flight finishes, the pass's further exchanges
// fail at once without sending anything, and the close runs once the tick has returned. A
// called-off pass marks nothing and starts no timer.
#include "device/measurements.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <initializer_list>
#include <span>
#include <vector>

class QWidget;

namespace mon {

inline constexpr int kMaxBlockValues = 32;

struct PassOutcome;

// One block of device values a pass reads and shows.
struct Block {
    const char *name;            // what it holds ("energy counters"), unique within a screen
    int count;                   // values it reads, at most kMaxBlockValues
    bool (*read)(float *values); // its exchanges with the device; false when one failed
    // Puts them on the panel (it may rescale them in place); `pass` holds the blocks of this
    // pass read before it.
    void (*show)(int panel, float *values, const PassOutcome &pass);
    QList<QWidget *> (*fields)(int panel); // the controls it fills
};

// What one pass brought, block by block in the poll's order.
struct BlockOutcome {
    const Block *block = nullptr;
    bool reached = false;                // its read was tried (a pass ends at the first failure)
    bool ok = false;                     // read and shown
    float values[kMaxBlockValues] = {};  // as the device sent them (before any rescaling)
};
struct PassOutcome {
    QDateTime at;                     // when the pass ended
    std::vector<BlockOutcome> blocks; // every block of the poll
    bool complete() const;            // every block read
    // The values of the block of that name read in this pass, else null.
    const float *valuesOf(const char *name) const;
};

// One timer of a polling screen and what its tick does.
struct Poll {
    const char *timer;                      // the timer whose tick this is
    std::span<const Block> blocks;          // read in this order (none: the PC clock)
    const char *next;                       // the timer a complete pass starts
    void (*complete)(int panel) = nullptr;  // after a complete pass, before `next` starts
};

// What a polling screen is made of.
struct ScreenParts {
    int resource;                            // its panel resource
    int *handle;                             // the global naming its panel while open
    void (*label)(int panel, char **labels); // labels the panel in the language in use
    const char *timers[2] = {};              // started when the screen opens
    void (*prepare)(int panel) = nullptr;    // after loading, before labelling
    void (*beforeClose)() = nullptr;         // on closing, before the panel goes
};

class LiveScreen : public QObject {
public:
    // The opener's commit: loads the panel with its LiveScreen, as described above. A panel
    // that cannot be loaded leaves the calling window as it is.
    static int open(const ScreenParts &parts, int origin, int event);
    // A timer's tick on `panel`; nothing when the panel has no LiveScreen.
    static int tick(const Poll &poll, int panel, int event);
    // The close button's commit on `panel`: the panel goes, the calling window returns.
    static int close(int panel, int event);

    // The LiveScreen of an open panel, or null.
    static LiveScreen *of(int panel);

    int panel() const { return m_panel; }
    // The last pass of the poll whose timer is `timer` (empty before its first tick).
    const PassOutcome &lastPass(const char *timer) const;
    // The line's text now: empty while every value shown is live.
    QString staleNotice() const;

    ~LiveScreen() override;

private:
    LiveScreen(const ScreenParts &parts, int panel, QWidget *window);
    void runTick(const Poll &poll);
    PassOutcome runPass(const Poll &poll) const;
    void showOutcome(const PassOutcome &pass);
    void refreshNotice();
    void letGoOfLink();

    struct BlockState {
        const Block *block;
        bool stale = false;
        QDateTime lastGood; // invalid: never read on this screen
    };
    struct LastPass {
        QByteArray timer;
        PassOutcome pass;
    };

    const ScreenParts &m_parts;
    int m_panel;
    std::vector<BlockState> m_blocks; // every block this screen has polled
    std::vector<LastPass> m_lastPasses;
    bool m_keepingLink = true; // link_keep_begin not yet ended
};

// A measuring screen's block shown: value i in `valuePrefix` + i (values already in their
// units); and the controls of such a block: every value, and the unit (`unitPrefix` + i) of
// every value that has one (`units`, one family per value).
void showMeasurements(int panel, const float *values, int count, const char *valuePrefix);
QList<QWidget *> measurementFields(int panel, std::span<const measurements::UnitFamily> units,
                                   const char *valuePrefix, const char *unitPrefix);

// Clears `*handle` when the panel it names goes, however it goes (a popup's global).
void clearWhenDiscarded(int *handle, int panel);

// The controls of `panel` with these names (those that exist).
QList<QWidget *> controls(int panel, std::initializer_list<const char *> ids);

} // namespace mon
