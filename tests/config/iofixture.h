#pragma once
// Fixture of the inputs-and-outputs screens' tests: the device fixture (a frozen simulated
// device on loopback Modbus TCP, the link opened to it, a popup recorder that answers "yes"
// unless told otherwise, the link's error reports, a window standing for the main window the
// hub is opened from) with the shipped language file, English chosen, and the
// inputs-and-outputs screens registered.
#include "screens/kit/device_screen.h"
#include "tests/support/device_fixture.h"

#include <QByteArray>
#include <QString>
#include <string>

namespace iotest {

using testsupport::Callback;
using Request = testsupport::DeviceRequest;

class IoFixture : public testsupport::DeviceFixture {
protected:
    void SetUp() override;
    testsupport::DeviceSetup setup() const override;
    void registerArea() override;

    void silent() { sim->setFault(sim::Fault::Silence, 0, true); }
    void healthy() { sim->setFault(sim::Fault::None); }


    static double attr(int panel, const char *id, int attr);
    static bool edited(int panel, const char *id); // marked as changed and not saved
    static bool invalid(int panel, const char *id); // marked as holding no number
    // The wording the state line shows in state s; for a field that holds no number, the
    // wording that names it.
    static QString says(kit::State s) { return L(kit::stateLabel(s)); }
    static QString saysNoNumberIn(const char *field);

    int openHub(); // from the stand-in main window; returns the hub's panel
};

// Hex of a byte string ("0A 1B ...") for readable failures.
std::string hex(const QByteArray &b);

} // namespace iotest
