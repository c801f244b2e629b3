#pragma once
// Fixture of the tests that go through every configuration screen alike: the device fixture
// with the equipment unlocked as after its gate and the configuration screens registered,
// each screen opened the way the operator opens it and its field changed the way typing does.
#include "tests/support/device_fixture.h"

namespace cfgtest {

using testsupport::Callback;

enum class Which { Equipment, AnalogInput, Output1, Output2, DigitalInputs };

class ScreensFixture : public testsupport::DeviceFixture {
protected:
    testsupport::DeviceSetup setup() const override;
    void registerArea() override;
    void resetArea() override;

    // Opens a screen as the operator does (the analog and digital screens from the
    // inputs-and-outputs hub) and runs its read; returns its panel.
    int open(Which w);
    // The window a screen returns to.
    int opener(Which w) const { return w == Which::Equipment ? origin : hub; }
    // Changes a field as the operator's typing does (a spin box one step up).
    static void edit(int panel, const char *field);

    int hub = 0; // the inputs-and-outputs hub, once opened
};

} // namespace cfgtest
