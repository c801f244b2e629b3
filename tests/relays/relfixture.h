#pragma once
// Fixture of the relay screens' tests: a frozen simulated device on loopback Modbus TCP, its
// relay registers unlocked, the link opened to it (short time-outs, no pauses), a language
// file whose label N reads "English:N" (so a test sees which label a text came from), a
// popup recorder, a recorder of the link's error reports, a recorder of the documents handed
// to the system's viewer, and a window standing for the main window.
#include "sim/sim.h"
#include "tests/support/fixtures.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace reltest {

// Link failures the writers reported (title, message).
extern std::vector<std::pair<std::string, std::string>> reportedErrors;

struct Request {
    int function = 0;
    int start = 0;
    int count = 0;
    QByteArray data; // function 16: the register bytes
};

// One relay's registers as the tests set them (relay block values 0..8).
struct RelayRegs {
    int mode = 2;
    int v1 = 0, v2 = 0; // hundredths
    int function = 0;
    int state = 0, alarm = 0, option = 0;
    float v7 = 0, v8 = 0;
};

class RelFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Screens, opened the way the program opens them.
    int openHub();                 // through the gate's opener, from `origin`
    int openScreen();              // the hub, then its software-configuration button
    void readScreen(int panel);    // the screen's one tick
    void readHub(int panel);       // the hub's one tick

    std::vector<Request> requests() const;
    std::vector<Request> writes() const;       // function 16 only
    std::vector<int> readStarts() const;       // start registers of the function-3 requests

    // Arms fault f on the device as soon as it has seen n more requests. The link's pause
    // after each exchange must leave the watcher time to arm it (the tests that use it set
    // the Pause setting).
    void faultAfter(int n, sim::Fault f, int param = 0);

    void setRelay(int relay, const RelayRegs &r);
    void setSlots(int relay, const std::vector<int> &selections, const std::vector<float> &values);

    static QString L(int n);
    static QString text(int panel, const char *id);
    static double number(int panel, const char *id);
    static bool visible(int panel, const char *id);
    static bool dimmed(int panel, const char *id);
    static QString picture(int panel, const char *id);
    static int commit(int (*cb)(int, const char *, int, void *, int, int), int panel,
                      const char *ctrl = "");
    // Sets a control and commits its callback, as the operator would.
    static int change(int (*cb)(int, const char *, int, void *, int, int), int panel,
                      const char *ctrl, const QVariant &value);

    std::unique_ptr<sim::Simulator> sim;
    std::unique_ptr<testsupport::ProgramDir> programDir;
    std::unique_ptr<testsupport::PopupRecorder> popups;
    QStringList opened; // documents handed to the viewer
    bool viewerTakes = true;
    int origin = 0;

private:
    struct Watcher;
    std::shared_ptr<Watcher> m_watcher;
};

} // namespace reltest
