#pragma once
// A polling screen's lifecycle, written once for the status, network parameters and energy
// screens: opened from a window it hides, labelled, its timers started, shown; timer ticks
// that each run one pass of exchanges with the device; closed back to the window it came
// from. A screen supplies its panel, its labelling and what each timer's pass reads and shows.
//
// A tick first stops its own timer and starts a timer again only after a complete pass, so
// ticks never overlap. A pass that fails ends at once and leaves the timer stopped: the screen
// keeps its last good values, without a message, until it is opened again.
//
// The pauses of a pass are the link's own (after each exchange, and inside a block read of two
// requests). A close asked for while a pass waits on the link calls the pass off through the
// panel runtime (ui::tickCalledOff): the exchange in flight finishes, the pass's further
// exchanges fail at once and end it as any failed read does, and the close runs once the tick
// has returned.
//
// Each screen is one constant LiveScreen object; its callbacks forward to it. While its panel
// exists, a small object lives with the panel's window and clears the global naming the panel
// when the window goes, however it goes.

namespace mon {

// One timer of a polling screen and what its tick does.
struct Poll {
    const char *timer;       // the timer whose tick this is
    bool (*pass)(int panel); // the exchanges and what they show; false when one failed
    const char *next;        // the timer a complete pass starts: `timer` again for a poll,
                             // another one where a one-shot stage hands over
};

// One polling screen: what it is made of, and its opening and closing.
class LiveScreen {
public:
    struct Parts {
        int resource;                            // its panel resource
        int *handle;                             // the global naming its panel while open
        void (*label)(int panel, char **labels); // labels the panel in the language in use
        const char *timers[2] = {};              // started when the screen opens
        void (*prepare)(int panel) = nullptr;    // after loading, before labelling
        void (*beforeClose)() = nullptr;         // on closing, before the panel goes
    };
    constexpr explicit LiveScreen(const Parts &parts) : m_parts(parts) {}

    // The opener's commit: loads the panel, remembers `origin` in panelOrigen and hides it,
    // labels the panel, starts its timers and shows it. A panel that cannot be loaded leaves
    // the calling window as it is.
    int open(int origin, int event) const;
    // A timer's tick on `panel`, as described above.
    static int tick(const Poll &poll, int panel, int event);
    // The close button's commit: the panel goes and the window it was opened from returns.
    int close(int event) const;

private:
    Parts m_parts;
};

// A measuring screen: one block of measurements, each value in its unit.
struct MeasuringScreen {
    // The block's reader (an accessor: port, address, values, then the link settings).
    int (*read)(int port, unsigned char slave, float *values, const char *telephone,
                int tcpPort, const char *ip);
    int count;                                   // values in the block
    void (*units)(int panel, float *values);     // sets the unit texts and rescales
    const char *valuePrefix;                     // value i goes to this control name and i
};
inline constexpr int kMaxMeasurements = 32;

// One pass of a measuring screen: the block read (false when that failed), each value put in
// its unit, then shown.
bool pollMeasurements(int panel, const MeasuringScreen &screen);

// Clears `*handle` when the panel it names goes, however it goes (a popup's global).
void clearWhenDiscarded(int *handle, int panel);

} // namespace mon
