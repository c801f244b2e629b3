#pragma once
// Test fixture for exchanges with the simulated device: a fresh settings store with short
// link times, a small label table, a host that records icons, popups and notices, and one
// helper that opens each of the three link paths to an embedded simulator.
#include "sim/sim.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace linktest {

enum class Path { Serial, Mbap, RtuTcp };
std::string pathName(Path p);

struct Recorded {
    std::vector<std::string> icons;
    std::vector<std::pair<std::string, std::string>> errors;   // shown popups
    std::vector<std::pair<std::string, std::string>> messages; // link notices
    void clear();
};
extern Recorded rec;

// Label texts used by the link's messages (21 title/exception, 22-25 filtered).
void installLabels(bool withFilterTexts = true);

class LinkFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts sim (frozen measurements) and opens the path to it. Sets the link globals.
    void open(Path p, int portNumberForMbap = 100);
    void close();
    // Writes [Link] name = value.
    static void setTiming(const char *name, double value);

    // One read through the engine with the link globals; reply left in `reply`.
    int rawRead(int start, int count, int report = 0);
    int rawWrite(int start, const QByteArray &data, int report = 1);

    std::unique_ptr<sim::Simulator> sim;
    unsigned char reply[304] = {};
    Path path = Path::Mbap;
};

} // namespace linktest
