#pragma once
// Fixture of the inputs-and-outputs screens' tests: a frozen simulated device on loopback
// Modbus TCP with the link opened to it (short time-outs, no pauses), the English label
// table, a popup recorder that answers "yes" unless told otherwise, a recorder of the link's
// error reports, and a window standing for the main window the hub is opened from.
#include "sim/sim.h"
#include "tests/support/fixtures.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace iotest {

using Callback = int (*)(int, const char *, int, void *, int, int);

// Link failures the writers reported (title, message).
extern std::vector<std::pair<std::string, std::string>> reportedErrors;

// One request as the device saw it.
struct Request {
    int function = 0;
    int start = 0;
    QByteArray data; // function 16: the register bytes
};

class IoFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::vector<Request> requests() const;
    std::vector<Request> writes() const; // function-16 requests only
    std::vector<int> readStarts() const;

    // Arms fault f (persistent) on the device once it has seen n more requests. The screen
    // must pause after its n-th request (DigitalInputPause) for the fault to be in place.
    void faultAfter(int n, sim::Fault f);
    void silent() { sim->setFault(sim::Fault::Silence, 0, true); }
    void healthy() { sim->setFault(sim::Fault::None); }

    // Register bytes from start, high byte first (count registers).
    QByteArray regBytes(int start, int count) const;
    void setBytes(int start, const QByteArray &bytes); // high byte first, zero-padded

    // Controls.
    static QString text(int panel, const char *id);
    static double number(int panel, const char *id);
    static bool visible(int panel, const char *id);
    static bool dimmed(int panel, const char *id);
    static double attr(int panel, const char *id, int attr);
    static bool edited(int panel, const char *id);
    // Types into a text field as an operator would (replacing its text).
    static void type(int panel, const char *id, const QString &text);

    static int tick(Callback cb, int panel, const char *timer);
    static int commit(Callback cb, int panel, const char *ctrl = "");

    int openHub(); // from the stand-in main window; returns the hub's panel

    std::unique_ptr<sim::Simulator> sim;
    std::unique_ptr<testsupport::ProgramDir> programDir;
    std::unique_ptr<testsupport::PopupRecorder> popups;
    int origin = 0; // the main window

private:
    struct Watcher;
    std::shared_ptr<Watcher> m_watcher;
};

// Hex of a byte string ("0A 1B ...") for readable failures.
std::string hex(const QByteArray &b);

} // namespace iotest
