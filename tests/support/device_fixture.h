#pragma once
// The one fixture of every test that talks to a device: the simulated device on loopback
// (127.0.0.1:0) in the chosen framing, the link opened to it with short time-outs and no
// pauses, a program folder with a language file, the label table loaded, a popup recorder,
// a recorder of what the link reports (errors, traffic light, notices), a window standing
// for the caller (panelLlamante) and the device's requests decoded. A fault is armed inside
// the simulator after n requests, so the n+1-th request fails whatever the timing.
// Tests of the link itself and of the programs that open it (the main window, tvk-cli) start
// with the device serving nothing and the link closed, and serve it on the path they test.
#include "sim/sim.h"
#include "tests/support/fixtures.h"
#include "tests/support/register_bytes.h"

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

// The three ways the program reaches a device.
enum class LinkPath { Serial, Mbap, RtuTcp };
std::string linkPathName(LinkPath p);

// What the link showed through its host.
struct LinkReports {
    std::vector<std::pair<std::string, std::string>> errors;   // error popups (title, message)
    std::vector<std::string> icons;                            // traffic-light pictures
    std::vector<std::pair<std::string, std::string>> messages; // notices (title, text)
    void clear();
};

struct DeviceSetup {
    sim::Framing framing = sim::Framing::Mbap;
    bool moving = false;        // measurements frozen: exact values stay
    bool unlockEquipment = false; // give the equipment password once, as after the gate
    bool unlockRelays = false;    // the same with the relay password
    // The language file; null: sections Español, English, Deutsch, Português, Italiano,
    // label N of each reading "<section>:N". The stored language is English.
    QString languageIni;
    int labelCount = 622;
    int address = 1;          // the device's address (the link asks address 1 all the same)
    bool openLink = true;     // false: the device serves nothing yet and the link stays closed
    bool programHost = false; // true: the link host registerArea bound stays (the program's
                              // own); else the fixture's recorder is the host

    // The whole program as start-up makes it: the shipped language file, the program's own
    // link host, and the link left for the main window's switch to open.
    static DeviceSetup program();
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
    // Registers [start, start + count) of the device as bytes; and bytes put into its
    // registers from start on (an odd last byte is a high byte).
    QByteArray regBytes(int start, int count) const;
    void setBytes(int start, const QByteArray &bytes);

    // The device serves loopback TCP in framing f (port 0: any free one); returns the port,
    // 0 when it could not.
    quint16 serveTcp(sim::Framing f, const QString &host = "127.0.0.1", quint16 port = 0);
    // The device serves a new pseudo-terminal; returns its path, empty when it could not.
    QString servePty(int baud = 9600, int format = 0);
    // The device serves path p and the link is opened to it: serial port number 1 on a
    // pseudo-terminal (9600 8N1), or port number mbapPortNumber (Modbus TCP; 99 gives RTU
    // frames) or 99 (RTU frames) on loopback TCP.
    void openLink(LinkPath p, int mbapPortNumber = 100);
    // A second simulated device, for the tests that talk to two, serving loopback TCP in
    // framing f; *port receives its port (0: it could not).
    static std::unique_ptr<sim::Simulator> anotherDevice(const sim::Options &o, sim::Framing f,
                                                         quint16 *port);
    // Replaces the label table with these texts, every other label empty (the link's own
    // tests need a handful of exact texts, not a language file).
    void useLabels(const std::vector<std::pair<int, const char *>> &texts);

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
    LinkReports reported;
    std::vector<std::pair<std::string, std::string>> &reportedErrors = reported.errors;
    int origin = 0; // the window the screens were opened from

private:
    std::vector<QByteArray> m_labelTexts; // the table useLabels installed
    std::vector<char *> m_labelSlots;
    bool m_ownLabels = false;
};

} // namespace testsupport
