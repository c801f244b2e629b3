/*
 * Keeps one value's history in three tiers: raw samples, then mid buckets, then coarse buckets,
 * with the oldest entries in the coarsest tier. add and addGap clamp the time to m_last and push
 * into tier 0. settle then moves each tier's oldest entries into the next tier through fold, which
 * merges them per bucket numbered by floorDiv. points, stats and near find their start in each
 * tier with a binary search over entries ordered by time, and read entries in place.
 */
#include "trend/series.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace trend {

namespace {

// The largest end - first, minAt or maxAt an Entry can hold in its 32-bit fields, about 24.8 days
// of milliseconds.
constexpr qint64 kMaxSpan = std::numeric_limits<qint32>::max();

Entry sampleAt(Millis t, double v)
{
    Entry e;
    e.first = t;
    e.count = 1;
    // The extremes are rounded to single precision; the sum keeps the double for the mean.
    e.min = e.max = float(v);
    e.sum = v;
    return e;
}

Entry gapAt(Millis t)
{
    Entry e;
    e.first = t;
    e.gap = true;
    return e;
}

// Whether `later` can join `into` without the entry's span leaving its 32 bits.
bool fits(const Entry &into, const Entry &later)
{
    // For example, into.first = 0 with later ending at 3e9 ms does not fit, so the caller keeps
    // them as separate entries.
    return std::max(into.last(), later.last()) - into.first <= kMaxSpan;
}

// Adds the samples (and the time) of `later` to `into`.
void absorb(Entry &into, const Entry &later)
{
    const Millis end = std::max(into.last(), later.last());
    if (later.count > 0) {
        // later's minimum offset is rebased onto into: into.first 1000 and later.first 6000 with
        // minAt 200 give minAt 5200. The strict comparison keeps the earlier extreme on ties. When
        // into has no samples (a bare gap), it takes later's extremes.
        if (into.count == 0 || later.min < into.min) {
            into.min = later.min;
            into.minAt = qint32(later.first + later.minAt - into.first);
        }
        if (into.count == 0 || later.max > into.max) {
            into.max = later.max;
            into.maxAt = qint32(later.first + later.maxAt - into.first);
        }
        into.sum += later.sum;
        into.count += later.count;
    }
    into.span = qint32(end - into.first);
}

// Folds `e` (later than everything in `out`) into the buckets of `out`; slot(t) numbers the
// bucket of a time. Per bucket: one data entry; where a gap begins or ends in the bucket, the
// data before it, the gap, the data after it. Consecutive gaps are one gap; data caught
// between two gaps of one bucket joins the gap as islands.
template <class Container, class Slot>
void fold(Container &out, const Entry &e, const Slot &slot)
{
    if (out.empty()) {
        out.push_back(e);
        return;
    }
    Entry &back = out.back();
    const qint64 s = slot(e.first);
    if (e.gap) {
        // Consecutive gaps merge whatever buckets they fall in, as long as the span still fits.
        if (back.gap && fits(back, e)) {
            absorb(back, e);
            return;
        }
        // This is the pattern gap, then data in e's bucket, then a new gap. The earlier gap must
        // end in that same bucket for the three to collapse into one gap carrying islands.
        if (!back.gap && out.size() >= 2 && slot(back.first) == s) {
            Entry &before = out[out.size() - 2];
            if (before.gap && slot(before.last()) == s && fits(before, e)) {
                absorb(before, back); // gap, data, gap in one bucket: the data are islands
                absorb(before, e);
                out.pop_back();
                return;
            }
        }
        out.push_back(e);
        return;
    }
    // Data joins only a data entry of its own bucket, so data after a gap starts a new entry.
    if (!back.gap && slot(back.first) == s && fits(back, e)) {
        absorb(back, e);
        return;
    }
    out.push_back(e);
}

// A floor division that rounds towards minus infinity (times before 1970 stay ordered).
qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    // For example, -1 / 5000 truncates to 0, but the remainder -1 with differing signs yields -1.
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Appends the points of one folded entry.
void appendPoints(QList<Point> &out, const Entry &e)
{
    const auto extremes = [&] {
        const Point lo{e.first + e.minAt, double(e.min), false};
        const Point hi{e.first + e.maxAt, double(e.max), false};
        // The two extremes go out in time order, and as one point when they are equal.
        if (e.count == 1 || e.min == e.max) {
            out.append(lo);
        } else if (e.maxAt < e.minAt) {
            out.append(hi);
            out.append(lo);
        } else {
            out.append(lo);
            out.append(hi);
        }
    };
    if (!e.gap) {
        extremes();
        return;
    }
    // A gap entry starts with a break.
    out.append(Point{e.first, 0, true});
    if (e.count > 0) { // islands: on their own, a break after them as before them
        extremes();
        out.append(Point{e.last(), 0, true});
    }
}

} // namespace

Series::Series(const Limits &l)
{
    const auto perBucket = [](Millis span, Millis bucket) {
        // Each bucket can hold up to three entries (data, gap, data), plus three spare. With the
        // defaults the mid tier gets 3 * 1440 + 3 = 4323 entries and the coarse tier 4503.
        return qsizetype(3 * (span / std::max<Millis>(1, bucket)) + 3);
    };
    m_tiers.push_back({0, l.rawSpan, std::max(1, l.rawMax), {}});
    m_tiers.push_back({std::max<Millis>(1, l.midBucket), l.midSpan,
                       perBucket(l.midSpan, l.midBucket), {}});
    m_tiers.push_back({std::max<Millis>(1, l.coarseBucket), l.keep,
                       perBucket(l.keep, l.coarseBucket), {}});
}

void Series::add(Millis time, double value)
{
    if (!std::isfinite(value)) {
        addGap(time);
        return;
    }
    // A time before the newest one is taken at the newest, so every tier stays ordered by time.
    if (m_last && time < *m_last)
        time = *m_last;
    push(sampleAt(time, value));
}

void Series::addGap(Millis time)
{
    if (m_last && time < *m_last)
        time = *m_last;
    push(gapAt(time));
}

void Series::clear()
{
    for (Tier &t : m_tiers)
        t.entries.clear();
    m_last.reset();
}

void Series::push(Entry e)
{
    std::deque<Entry> &raw = m_tiers.front().entries;
    // Tier 0 merges only runs of gaps; each sample keeps its own entry.
    if (e.gap && !raw.empty() && raw.back().gap && fits(raw.back(), e))
        absorb(raw.back(), e); // one failure after another: one gap
    else
        raw.push_back(e);
    m_last = std::max(m_last.value_or(e.last()), e.last());
    settle();
}

// Entries past a tier's span (or beyond its cap) move on to the next, coarser one; past the
// last tier they are dropped.
void Series::settle()
{
    // An entry leaves when its end is older than the newest time minus the tier's span, or while
    // the tier holds more than its cap. Entries leave oldest first, from the front.
    const Millis now = *m_last;
    for (size_t k = 0; k < m_tiers.size(); ++k) {
        Tier &tier = m_tiers[k];
        while (!tier.entries.empty()
               && (qsizetype(tier.entries.size()) > tier.max
                   || tier.entries.front().last() < now - tier.span)) {
            const Entry e = tier.entries.front();
            tier.entries.pop_front();
            if (k + 1 == m_tiers.size())
                continue;
            Tier &next = m_tiers[k + 1];
            const Millis bucket = next.bucket;
            // Bucket numbers come from floorDiv, so negative times still fall into ordered
            // buckets.
            fold(next.entries, e, [bucket](Millis t) { return floorDiv(t, bucket); });
        }
    }
}

QList<Point> Series::points(Millis t0, Millis t1, int columns) const
{
    QList<Point> out;
    if (t1 <= t0 || columns < 1)
        return out;
    // The column count is capped at 65536.
    columns = std::min(columns, 1 << 16);
    const double perMilli = double(columns) / double(t1 - t0);
    // Times at or before t0 map to column 0 and times at or after t1 to the last column. For
    // example, t0 0, t1 1000 and 100 columns give t = 555 in column 55.
    const auto column = [t0, t1, perMilli, columns](Millis t) -> qint64 {
        if (t <= t0)
            return 0;
        if (t >= t1)
            return columns - 1;
        return std::min<qint64>(columns - 1, qint64(double(t - t0) * perMilli));
    };
    std::vector<Entry> folded;
    // The coarsest tier holds the oldest entries, so walking it first feeds fold in time order, as
    // fold requires.
    for (auto tier = m_tiers.rbegin(); tier != m_tiers.rend(); ++tier) {
        const std::deque<Entry> &es = tier->entries;
        // The search skips entries that end before t0; it needs each tier ordered by last().
        auto it = std::partition_point(es.begin(), es.end(),
                                       [t0](const Entry &e) { return e.last() < t0; });
        for (; it != es.end() && it->first <= t1; ++it)
            fold(folded, *it, column);
    }
    // Gap entries with islands can add more than two points, so this reservation is only a
    // starting size.
    out.reserve(qsizetype(folded.size()) * 2);
    for (const Entry &e : folded)
        appendPoints(out, e);
    return out;
}

Stats Series::stats(Millis t0, Millis t1) const
{
    Stats s;
    double sum = 0;
    for (const Tier &tier : m_tiers) {
        auto it = std::partition_point(tier.entries.begin(), tier.entries.end(),
                                       [t0](const Entry &e) { return e.last() < t0; });
        for (; it != tier.entries.end() && it->first <= t1; ++it) {
            // Bare gaps carry no samples; islands inside a gap do count.
            if (it->count == 0)
                continue;
            s.min = s.samples ? std::min(s.min, double(it->min)) : double(it->min);
            s.max = s.samples ? std::max(s.max, double(it->max)) : double(it->max);
            s.samples += it->count;
            sum += it->sum;
        }
    }
    if (s.samples)
        s.mean = sum / double(s.samples);
    return s;
}

std::optional<Reading> Series::near(Millis time, Millis tolerance) const
{
    const Entry *best = nullptr;
    Millis bestDistance = 0;
    const auto consider = [&](const Entry &e) {
        // The distance is zero when time lies within the entry's span.
        const Millis d = time < e.first ? e.first - time : (time > e.last() ? time - e.last() : 0);
        if (d <= tolerance && (!best || d < bestDistance)) {
            best = &e;
            bestDistance = d;
        }
    };
    for (const Tier &tier : m_tiers) {
        const std::deque<Entry> &es = tier.entries;
        // Per tier, only the first entry ending at or after time and the one before it are
        // candidates. On equal distance the candidate considered first is kept.
        auto it = std::partition_point(es.begin(), es.end(),
                                       [time](const Entry &e) { return e.last() < time; });
        if (it != es.end())
            consider(*it);
        if (it != es.begin())
            consider(*std::prev(it));
    }
    if (!best)
        return std::nullopt;
    Reading r;
    r.time = best->first;
    r.gap = best->gap != 0;
    r.samples = best->count;
    if (best->count > 0) {
        r.min = best->min;
        r.max = best->max;
        r.mean = best->sum / double(best->count);
    }
    return r;
}

qsizetype Series::entryCount() const
{
    qsizetype n = 0;
    for (const Tier &t : m_tiers)
        n += qsizetype(t.entries.size());
    return n;
}

std::optional<Millis> Series::lastTime() const { return m_last; }

std::vector<Entry> Series::entries() const
{
    std::vector<Entry> out;
    // Coarsest tier first gives oldest first.
    for (auto tier = m_tiers.rbegin(); tier != m_tiers.rend(); ++tier)
        out.insert(out.end(), tier->entries.begin(), tier->entries.end());
    return out;
}

} // namespace trend
