#pragma once
// One measured value against time, for as long as a trend is watched, in bounded memory.
//
// Recent samples are kept as they came. Older ones are reduced, tier by tier, to one entry per
// time bucket holding the bucket's minimum, maximum, sum and count (and when in the bucket the
// minimum and the maximum were), so that a one-second peak in a day still shows at any zoom.
// Beyond the last tier's reach samples are dropped. A failed read (or a value that is no
// number) is a gap: it is kept as a gap through every reduction, so no line is ever drawn
// across it. A bucket holding a gap keeps at most three entries: what came before the gap, the
// gap, what came after. When a bucket sees several gaps, the samples between them stay inside
// the gap entry as islands: counted and drawn on their own (a peak still shows), never joined
// by a line to what lies beyond a gap.
//
// Times are milliseconds since the epoch. A sample older than the last one (the PC's clock set
// back) is taken at the last one's time, so the series stays in order.
#include <QList>
#include <QtGlobal>
#include <deque>
#include <optional>
#include <vector>

namespace trend {

using Millis = qint64;

// A point to draw: a value at a time, or a gap (value meaningless) where the line breaks.
struct Point {
    Millis time = 0;
    double value = 0;
    bool gap = false;
    bool operator==(const Point &) const = default;
};

// Minimum, mean and maximum of the samples of a window; samples == 0 when it holds none.
struct Stats {
    qint64 samples = 0;
    double min = 0, mean = 0, max = 0;
};

// What the series holds near a time: one sample (min == max), a reduced bucket, or a gap
// (samples > 0 when islands were kept in it).
struct Reading {
    Millis time = 0; // the first sample's time (the gap's)
    qint64 samples = 0;
    double min = 0, mean = 0, max = 0;
    bool gap = false;
};

// One stored entry: a sample, a reduced bucket, or a gap (with the islands it swallowed).
// 40 bytes: a day of 30 values at one a second is some 150 000 of them. The minimum and
// maximum are kept in single precision, the precision the device sends its values in; the
// sum (for the mean) in double.
struct Entry {
    Millis first = 0;      // time of the first sample (of the gap)
    double sum = 0;
    qint32 span = 0;       // end - first
    qint32 minAt = 0;      // time of the minimum - first
    qint32 maxAt = 0;      // time of the maximum - first
    quint32 count : 31 = 0; // samples (a gap's islands)
    quint32 gap : 1 = 0;    // the line breaks here
    float min = 0, max = 0;

    Millis last() const { return first + span; }
};
static_assert(sizeof(Entry) == 40);

class Series {
public:
    // How long and how finely each tier keeps its entries. Tier 0 keeps samples as they came,
    // tier 1 `midBucket` buckets, tier 2 `coarseBucket` buckets until `keep` is reached. Each
    // tier also has a cap on its entries, so a sample rate far above the screens' one still
    // stays within bounds.
    struct Limits {
        Millis rawSpan = 10 * 60 * 1000;
        int rawMax = 1500;
        Millis midBucket = 5 * 1000;
        Millis midSpan = 2 * 60 * 60 * 1000;
        Millis coarseBucket = 60 * 1000;
        Millis keep = 25LL * 60 * 60 * 1000;
    };

    Series() : Series(Limits{}) {}
    explicit Series(const Limits &limits);

    // A sample; a value that is no number (NaN, infinity) is a gap.
    void add(Millis time, double value);
    // A failed read at `time`.
    void addGap(Millis time);
    void clear();

    // The series over [t0, t1] reduced to at most a minimum and a maximum per column (of
    // `columns` equal ones), in time order, with the gaps between. Entries reaching into the
    // window from outside count with the column at that edge.
    QList<Point> points(Millis t0, Millis t1, int columns) const;
    // Minimum, mean and maximum of the samples in [t0, t1] (a reduced bucket counts whole
    // when it reaches into the window).
    Stats stats(Millis t0, Millis t1) const;
    // The entry nearest to `time`, no farther than `tolerance` from it.
    std::optional<Reading> near(Millis time, Millis tolerance) const;

    // Entries held, over all tiers (the memory the series takes is about this many Entry).
    qsizetype entryCount() const;
    // Time of the newest entry's end, or nullopt when empty.
    std::optional<Millis> lastTime() const;
    // Every entry, oldest first (tests and inspection).
    std::vector<Entry> entries() const;

private:
    void push(Entry e);
    void settle();

    struct Tier {
        Millis bucket; // 0: samples as they came
        Millis span;   // entries older than the newest time by this move on
        qsizetype max; // at most this many entries
        std::deque<Entry> entries;
    };
    std::vector<Tier> m_tiers; // newest first: tier 0 holds the most recent entries
    std::optional<Millis> m_last;
};

} // namespace trend
