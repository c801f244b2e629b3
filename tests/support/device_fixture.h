#pragma once
// The one fixture of every test that talks to a device: the simulated device on loopback
// (127.0.0.1:0) in the chosen framing, the link opened to it with short time-outs and no
// pauses, a program folder with a language file, the label table loaded, a popup recorder,
// a recorder of the link's error reports, a window standing for the caller (panelLlamante)
// and the device's requests decoded. A fault is armed inside the simulator after n
// requests, so the n+1-th request fails whatever the timing.
#include "sim/sim.h"
#include "tests/support/fixtures.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// One request the device received.
struct DeviceRequest {
    int function = 0;
    int start = 0;
    int count = 0;
    QByteArray data; // function 16: the register bytes
};

using Callback = int (*)(int, const char *, int, void *, int, int);

// A float as the device holds it in two registers: four bytes, most significant first.
QByteArray f32(float v);

struct DeviceSetup {
    sim::Framing framing = sim::Framing::Mbap;
    bool moving = false;        // measurements frozen: exact values stay
    bool unlockEquipment = false; // give the equipment password once, as after the gate
    bool unlockRelays = false;    // the same with the relay password
    // The language file; null: sections Español, English, Deutsch, Português, Italiano,
    // label N of each reading "<section>:N". The stored language is English.
    QString languageIni;
    int labelCount = 622;
};

class DeviceFixture : public ::testing::Test {
protected:
    // The area's registration (panels and callbacks) and its reset between tests.
    virtual void registerArea() {}
    virtual void resetArea() {}
    virtual DeviceSetup setup() const { return {}; }

    void SetUp() override;
    void TearDown() override;

    // Arms fault f to hit the request after the next `served` ones (0: the very next).
    void faultAfter(int served, sim::Fault f, int param = 0, bool persistent = false);

    std::vector<DeviceRequest> requests() const;
    std::vector<DeviceRequest> writes() const; // function 16 only
    std::vector<int> readStarts() const;       // start registers of the function-3 requests

    // Loads language n of the program folder's file (1 Spanish ... 5 Italian), as the
    // language menu does; numbers then follow that language.
    void useLanguage(int n);

    static QString L(int n); // label n of the table in use
    static QString text(int panel, const char *id);
    static double number(int panel, const char *id);
    static bool visible(int panel, const char *id);
    static bool dimmed(int panel, const char *id);
    static int commit(Callback cb, int panel, const char *ctrl = "");
    static int tick(Callback cb, int panel, const char *timer = "");
    // Sets a control and commits its callback, as the operator would.
    static int change(Callback cb, int panel, const char *ctrl, const QVariant &value);
    // Types text into a field as the operator would (the field's own edit signals fire).
    static void type(int panel, const char *ctrl, const QString &text);

    std::unique_ptr<sim::Simulator> sim;
    std::unique_ptr<ProgramDir> programDir;
    std::unique_ptr<PopupRecorder> popups;
    std::vector<std::pair<std::string, std::string>> reportedErrors; // (title, message)
    int origin = 0; // the window the screens were opened from

private:
    static void recordError(const char *title, const char *message);
};

} // namespace testsupport
