#pragma once
// Fixture of the password gate and equipment screen tests: a frozen simulated device on
// loopback Modbus TCP with the link opened to it (short time-outs, no pauses), the English
// label table, a popup recorder, a recorder of the link's error reports, and a window
// standing for the main window the guarded paths start from.
#include "sim/sim.h"
#include "tests/support/fixtures.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace equipotest {

// One request as the device saw it.
struct Request {
    int function = 0;
    int start = 0;
    int count = 0;
    QByteArray data; // function 16: the register bytes
};

class EquipoFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::vector<Request> requests() const;
    std::vector<Request> writes() const; // the function-16 requests

    // Registers start.. from bytes, high byte first.
    void setBytes(int start, const QByteArray &bytes);
    QByteArray regBytes(int start, int count) const;

    static int tick(int (*cb)(int, const char *, int, void *, int, int), int panel,
                    const char *timer);
    static int commit(int (*cb)(int, const char *, int, void *, int, int), int panel,
                      const char *ctrl = "");
    static bool visible(int panel);
    static bool timerOn(int panel, const char *timer);
    // A timer the test drives itself: stopped, after checking the screen armed it.
    static void takeTimer(int panel, const char *timer);

    std::unique_ptr<sim::Simulator> sim;
    std::unique_ptr<testsupport::ProgramDir> programDir;
    std::unique_ptr<testsupport::PopupRecorder> popups;
    std::vector<std::pair<std::string, std::string>> reportedErrors; // writer failures
    int origin = 0; // the window a guarded path starts from
};

QString L(int n);

} // namespace equipotest
