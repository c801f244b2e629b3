#pragma once
// The link tests' view of the device fixture: the device serves nothing and the link stays
// closed until a test opens one of the three paths (open), the label table holds only the
// texts the link's messages use (21 title/exception, 22-25 filtered), and the link's time
// constants are the ones these tests were written for (a 0.4 s window on TCP).
#include "tests/support/device_fixture.h"

#include <QByteArray>
#include <string>

namespace linktest {

using Path = testsupport::LinkPath;
inline std::string pathName(Path p) { return testsupport::linkPathName(p); }

class LinkFixture : public testsupport::DeviceFixture {
protected:
    testsupport::DeviceSetup setup() const override;
    void SetUp() override;

    // Labels 21-25; without the filter texts 22-25 are empty and every failure is shown.
    void installLabels(bool withFilterTexts = true);
    // Serves the device on path p and opens the link to it. Sets the link globals.
    void open(Path p, int portNumberForMbap = 100);
    void close();
    // Writes [Link] name = value.
    static void setTiming(const char *name, double value);

    // One read through the engine with the link globals; reply left in `reply`.
    int rawRead(int start, int count, int report = 0);
    int rawWrite(int start, const QByteArray &data, int report = 1);

    unsigned char reply[304] = {};
    Path path = Path::Mbap;
};

} // namespace linktest
