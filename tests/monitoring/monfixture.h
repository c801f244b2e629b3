#pragma once
// Fixture of the monitoring screens' tests: a frozen simulated device on loopback Modbus TCP
// with the link opened to it (short time-outs, no pauses), the English label table, a popup
// recorder, a recorder of the link's error reports, and a window standing for the main
// window the screens are opened from.
#include "sim/sim.h"
#include "tests/support/fixtures.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace montest {

// Link failures the writers reported (title, message).
extern std::vector<std::pair<std::string, std::string>> reportedErrors;

// One request as the device saw it.
struct Request {
    int function = 0;
    int start = 0;
    QByteArray data; // function 16: the register bytes
};

class MonFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::vector<Request> requests() const;
    std::vector<int> readStarts() const; // start registers of the function-3 requests

    // Arms fault f on the device as soon as it has seen n requests (counted from now). For
    // failures in the middle of a tick: the tick must pause after its n-th request (the
    // DigitalInputPause or the Pause setting) so the fault is in place before the next one.
    void faultAfter(int n, sim::Fault f, int param = 0);
    void waitFaultArmed();

    // Register helpers.
    void setRelay(int relay, int mode, int function, int alarm = 0, int option = 0);
    void setBytes(int start, const QByteArray &bytes); // high byte first, zero-padded

    // Controls.
    static QString text(int panel, const char *id);
    static double number(int panel, const char *id);
    static bool visible(int panel, const char *id);
    static bool dimmed(int panel, const char *id);
    static double attr(int panel, const char *id, int attr);
    static int page(int panel, int index); // analog-output tab page of the status screen

    static int tick(int (*cb)(int, const char *, int, void *, int, int), int panel,
                    const char *timer);
    static int commit(int (*cb)(int, const char *, int, void *, int, int), int panel,
                      const char *ctrl = "");

    std::unique_ptr<sim::Simulator> sim;
    std::unique_ptr<testsupport::ProgramDir> programDir;
    std::unique_ptr<testsupport::PopupRecorder> popups;
    int origin = 0; // the window a screen is opened from
    int baseRequests = 0;

private:
    struct Watcher;
    std::shared_ptr<Watcher> m_watcher;
};

} // namespace montest
