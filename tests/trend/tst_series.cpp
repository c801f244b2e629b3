// A measured value against time in bounded memory (trend/series.h): recent samples as they
// came, older ones reduced to minimum and maximum per bucket, gaps kept as gaps through every
// reduction, and the queries a chart makes (points at a pixel budget, min/mean/max, cursor).
#include "trend/series.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using trend::Millis;
using trend::Point;
using trend::Series;

namespace {

constexpr Millis kSecond = 1000, kMinute = 60 * kSecond, kHour = 60 * kMinute;
constexpr Millis kStart = 1'800'000'000'000; // some day in 2027, in ms since the epoch

Point at(Millis t, double v) { return {kStart + t, v, false}; }
Point gapAt(Millis t) { return {kStart + t, 0, true}; }

// One step of a recorded run: a value at a time, or a failed read (NaN here).
struct Step {
    Millis t;
    double v;
};
constexpr double kFail = std::numeric_limits<double>::quiet_NaN();

void feed(Series &s, const std::vector<Step> &steps)
{
    for (const Step &st : steps) {
        if (std::isnan(st.v))
            s.addGap(kStart + st.t);
        else
            s.add(kStart + st.t, st.v);
    }
}

// The drawn line pieces: points between gaps, each piece's time range.
std::vector<std::pair<Millis, Millis>> pieces(const QList<Point> &pts)
{
    std::vector<std::pair<Millis, Millis>> out;
    bool open = false;
    for (const Point &p : pts) {
        if (p.gap) {
            open = false;
            continue;
        }
        if (!open)
            out.push_back({p.time, p.time});
        out.back().second = p.time;
        open = true;
    }
    return out;
}

// Whether the points hold this value as a drawn (not gap) point.
bool shows(const QList<Point> &pts, double v)
{
    for (const Point &p : pts)
        if (!p.gap && p.value == v)
            return true;
    return false;
}

// A day of one sample per second (the status screen's rate), every value `base`, with
// `special` replacing some seconds.
void day(Series &s, double base, const std::vector<Step> &special, Millis length = 24 * kHour)
{
    size_t k = 0;
    for (Millis t = 0; t < length; t += kSecond) {
        if (k < special.size() && special[k].t == t) {
            feed(s, {special[k]});
            ++k;
        } else {
            s.add(kStart + t, base);
        }
    }
}

TEST(TrendSeries, RecentSamplesAtAPixelBudget)
{
    struct Case {
        const char *name;
        std::vector<Step> steps;
        Millis t1; // window [0, t1]
        int columns;
        QList<Point> expected;
    };
    const Case cases[] = {
        {"fewer samples than columns: each as it came",
         {{0, 1}, {1000, 2}, {2000, 3}}, 10 * kSecond, 100,
         {at(0, 1), at(1000, 2), at(2000, 3)}},
        {"a failed read breaks the line",
         {{0, 1}, {1000, kFail}, {2000, 3}}, 10 * kSecond, 100,
         {at(0, 1), gapAt(1000), at(2000, 3)}},
        {"failures one after another are one gap",
         {{0, 1}, {1000, kFail}, {2000, kFail}, {3000, kFail}, {4000, 5}}, 10 * kSecond, 100,
         {at(0, 1), gapAt(1000), at(4000, 5)}},
        {"a value that is no number is a gap",
         {{0, 1}, {1000, std::numeric_limits<double>::infinity()}, {2000, 3}}, 10 * kSecond, 100,
         {at(0, 1), gapAt(1000), at(2000, 3)}},
        {"many samples in one column: minimum and maximum, in the order they came",
         {{0, 5}, {100, 9}, {200, 1}, {300, 4}, {1500, 7}}, 2 * kSecond, 2,
         {at(100, 9), at(200, 1), at(1500, 7)}},
        {"a gap inside a column keeps what came before and after it apart",
         {{0, 5}, {100, 9}, {200, kFail}, {300, 1}, {400, 2}}, 1 * kSecond, 1,
         {at(0, 5), at(100, 9), gapAt(200), at(300, 1), at(400, 2)}},
        {"data between two gaps of a column: islands, drawn alone",
         {{0, 5}, {100, kFail}, {200, 42}, {300, kFail}, {400, 2}}, 1 * kSecond, 1,
         {at(0, 5), gapAt(100), at(200, 42), gapAt(300), at(400, 2)}},
        {"samples outside the window are left out",
         {{0, 1}, {5000, 2}, {20000, 3}}, 10 * kSecond, 100, {at(0, 1), at(5000, 2)}},
        {"the PC's clock set back: the sample keeps the series in order",
         {{5000, 1}, {3000, 2}}, 10 * kSecond, 100, {at(5000, 1), at(5000, 2)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Series s;
        feed(s, c.steps);
        EXPECT_EQ(s.points(kStart, kStart + c.t1, c.columns), c.expected);
    }
}

TEST(TrendSeries, MinMeanMaxOverAWindow)
{
    Series s;
    feed(s, {{0, 10}, {1000, 20}, {2000, kFail}, {3000, 60}, {4000, -30}, {9000, 1000}});
    struct Case {
        Millis t0, t1;
        qint64 samples;
        double min, mean, max;
    };
    const Case cases[] = {
        {0, 4000, 4, -30, 15, 60},      // the gap counts as nothing
        {1000, 3000, 2, 20, 40, 60},
        {9000, 9000, 1, 1000, 1000, 1000},
        {5000, 8000, 0, 0, 0, 0},       // nothing in the window
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.t0) + ".." + std::to_string(c.t1));
        const trend::Stats st = s.stats(kStart + c.t0, kStart + c.t1);
        EXPECT_EQ(st.samples, c.samples);
        EXPECT_DOUBLE_EQ(st.min, c.min);
        EXPECT_DOUBLE_EQ(st.mean, c.mean);
        EXPECT_DOUBLE_EQ(st.max, c.max);
    }
}

TEST(TrendSeries, CursorReadsTheNearestEntry)
{
    Series s;
    feed(s, {{0, 10}, {1000, 20}, {2000, kFail}, {3000, 60}});
    const auto r = s.near(kStart + 1100, 400);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->gap);
    EXPECT_EQ(r->time, kStart + 1000);
    EXPECT_EQ(r->mean, 20);
    const auto g = s.near(kStart + 2100, 400);
    ASSERT_TRUE(g);
    EXPECT_TRUE(g->gap);
    EXPECT_FALSE(s.near(kStart + 10000, 400)); // nothing that close
}

// A day at the status screen's rate with one second's spike and one outage: the spike shows
// at a full day's width, the outage stays a break, the older hours are reduced, and a second
// day takes no more memory than the first.
TEST(TrendSeries, ADayKeepsItsPeaksAndGapsInBoundedMemory)
{
    Series s;
    const Millis spikeAt = 3 * kHour + 17 * kSecond, outageAt = 5 * kHour + 30 * kMinute + 4 * kSecond;
    day(s, 230.0, {{spikeAt, 400.0}, {outageAt, kFail}, {outageAt + kSecond, kFail}});
    const qsizetype afterOneDay = s.entryCount();
    EXPECT_LT(afterOneDay, 5000); // 86400 samples taken

    const QList<Point> pts = s.points(kStart, kStart + 24 * kHour, 1366);
    EXPECT_LE(pts.size(), 2 * 1366 + 4);
    EXPECT_TRUE(shows(pts, 400.0));
    EXPECT_TRUE(shows(pts, 230.0));
    for (const auto &[from, to] : pieces(pts))
        EXPECT_FALSE(from <= kStart + outageAt && kStart + outageAt <= to)
            << "a line drawn across the outage";
    const trend::Stats st = s.stats(kStart, kStart + 24 * kHour);
    EXPECT_EQ(st.max, 400.0);
    EXPECT_EQ(st.min, 230.0);

    // The last minutes are still every sample.
    const QList<Point> recent = s.points(kStart + 24 * kHour - kMinute, kStart + 24 * kHour, 1366);
    EXPECT_GE(recent.size(), 59);

    // Another day (and the first one's oldest hours dropped past the tiers' reach).
    Series two;
    day(two, 230.0, {}, 48 * kHour);
    EXPECT_LE(two.entryCount(), afterOneDay + 100);
    EXPECT_TRUE(two.points(kStart, kStart + 22 * kHour, 100).isEmpty());
}

// A link that fails every other read for a whole day: every gap is kept as a gap at every
// zoom, no line joins samples across one, the islands' peaks show, and memory stays bounded.
TEST(TrendSeries, AFlappingLinkStaysBoundedAndNeverJoinsAcrossGaps)
{
    Series s;
    std::vector<Step> flaps;
    for (Millis t = 10 * kHour; t < 12 * kHour; t += 2 * kSecond)
        flaps.push_back({t, kFail});
    flaps.push_back({12 * kHour + kSecond, 999.0}); // a peak right after the flapping
    flaps.push_back({12 * kHour + 2 * kSecond, kFail});
    day(s, 1.0, flaps);
    EXPECT_LT(s.entryCount(), 12000);
    for (const auto &[t0, t1, columns] : std::vector<std::tuple<Millis, Millis, int>>{
             {0, 24 * kHour, 1366}, {9 * kHour, 13 * kHour, 800}, {12 * kHour - 30 * kSecond, 12 * kHour + 30 * kSecond, 60}}) {
        const QList<Point> pts = s.points(kStart + t0, kStart + t1, columns);
        ASSERT_FALSE(pts.isEmpty());
        for (const auto &[from, to] : pieces(pts))
            for (Millis g = 10 * kHour; g < 12 * kHour; g += 2 * kSecond)
                if (g >= t0 && g <= t1)
                    ASSERT_FALSE(from <= kStart + g && kStart + g <= to)
                        << "window " << t0 << ".." << t1 << ": a line across the gap at " << g;
        EXPECT_TRUE(shows(pts, 999.0)) << t0 << ".." << t1;
    }
}

// Samples far faster than the screens poll: the tiers' caps hold.
TEST(TrendSeries, AFastSourceStaysBounded)
{
    Series s;
    for (Millis t = 0; t < 2 * kHour; t += 10)
        s.add(kStart + t, double(t % 1000));
    EXPECT_LT(s.entryCount(), 6000);
    const trend::Stats st = s.stats(kStart, kStart + 2 * kHour);
    EXPECT_EQ(st.min, 0.0);
    EXPECT_EQ(st.max, 990.0);
}

} // namespace
