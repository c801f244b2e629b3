#pragma once
// Fixture of the potentiometer relay screen's tests: a frozen simulated device on loopback
// Modbus TCP with the link opened to it and the relay registers unlocked (short time-outs,
// no pauses), the English label table, a popup recorder, a recorder of the link's error
// reports, and a window standing for the relay hub the screen is opened from.
#include "sim/sim.h"
#include "tests/support/fixtures.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace pottest {

// Link failures the writers reported (title, message).
extern std::vector<std::pair<std::string, std::string>> reportedErrors;

// One request as the device saw it.
struct Request {
    int function = 0;
    int start = 0;
    QByteArray data; // function 16: the register bytes
};

class PotFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the screen from the hub window and runs its one tick; returns the panel.
    int openAndRead();

    std::vector<Request> requests() const;
    std::vector<Request> writes() const; // the function-16 requests only

    // Arms fault f on the device once it has seen n more requests. The screen's tick must
    // pause after its n-th request (the Pause setting) so the fault is in place in time.
    void faultAfter(int n, sim::Fault f);
    void waitFaultArmed();

    // The register bytes start..start+count-1 as the device holds them, high byte first.
    QByteArray regBytes(int start, int count) const;

    static QString text(int panel, const char *id);
    static double number(int panel, const char *id);
    static bool visible(int panel, const char *id);
    static bool dimmed(int panel, const char *id);
    static QString picture(int panel, const char *id);
    static int commit(int (*cb)(int, const char *, int, void *, int, int), int panel,
                      const char *ctrl = "");

    std::unique_ptr<sim::Simulator> sim;
    std::unique_ptr<testsupport::ProgramDir> programDir;
    std::unique_ptr<testsupport::PopupRecorder> popups;
    int hub = 0; // the window the screen is opened from

private:
    struct Watcher;
    std::shared_ptr<Watcher> m_watcher;
};

} // namespace pottest
