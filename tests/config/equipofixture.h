#pragma once
// Fixture of the password gate and equipment screen tests: the device fixture (a frozen
// simulated device on loopback Modbus TCP, the link opened to it, the test label table, a
// popup recorder, the link's error reports, a window standing for the main window the
// guarded paths start from) with the password and configuration screens registered.
#include "screens/kit/device_screen.h"
#include "tests/support/device_fixture.h"

#include <QByteArray>
#include <QString>

namespace equipotest {

using Request = testsupport::DeviceRequest;

class EquipoFixture : public testsupport::DeviceFixture {
protected:
    void registerArea() override;
    void resetArea() override;


    using DeviceFixture::visible;
    static bool visible(int panel);
    static bool timerOn(int panel, const char *timer);
    // A timer the test drives itself: stopped, after checking the screen armed it.
    static void takeTimer(int panel, const char *timer);
    // The wording the state line shows in state s.
    static QString says(kit::State s) { return L(kit::stateLabel(s)); }
};

} // namespace equipotest
