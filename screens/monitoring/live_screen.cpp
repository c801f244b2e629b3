#include "screens/monitoring/live_screen.h"

#include "screens/monitoring/internal.h"

#include "device/measurements.h"
#include "i18n/labels.h"
#include "link/link.h"
#include "screens/kit/stale.h"
#include "screens/kit/text.h"
#include "screens/monitoring/monitoring.h"
#include "screens/monitoring/trend_feed.h"
#include "ui/runtime.h"

#include <QWidget>
#include <algorithm>
#include <cstring>

namespace mon {

namespace {

// The line on each polling panel that says since when its marked values are old.
constexpr const char *kNoticeLine = "lastGoodRead";
constexpr const char *kObjectName = "liveScreen";

// A timer reset to a whole interval, and started or stopped.
void setTimerRunning(int panel, const char *timer, bool running)
{
    ResetTimer(panel, timer);
    SetCtrlAttribute(panel, timer, ATTR_ENABLED, running);
}

// Lives with a panel's window and clears the global naming the panel when the window goes.
// A panel discarded by its close was forgotten already; one that went otherwise (the
// program's end) is forgotten here; a global that names a newer panel by then is left alone.
class PanelHandle : public QObject {
public:
    PanelHandle(int *handle, int panel, QObject *window)
        : QObject(window), m_handle(handle), m_panel(panel)
    {
    }
    ~PanelHandle() override
    {
        if (*m_handle == m_panel)
            *m_handle = 0;
    }

private:
    int *m_handle;
    int m_panel;
};

} // namespace

bool PassOutcome::complete() const
{
    return std::all_of(blocks.begin(), blocks.end(), [](const BlockOutcome &b) { return b.ok; });
}

const float *PassOutcome::valuesOf(const char *name) const
{
    for (const BlockOutcome &b : blocks)
        if (b.ok && std::strcmp(b.block->name, name) == 0)
            return b.values;
    return nullptr;
}

LiveScreen::LiveScreen(const ScreenParts &parts, int panel, QWidget *window)
    : QObject(window), m_parts(parts), m_panel(panel)
{
    setObjectName(QLatin1String(kObjectName));
    link_keep_begin();
}

LiveScreen::~LiveScreen()
{
    letGoOfLink();
    if (*m_parts.handle == m_panel)
        *m_parts.handle = 0;
}

void LiveScreen::letGoOfLink()
{
    if (!m_keepingLink)
        return;
    m_keepingLink = false;
    link_keep_end();
}

LiveScreen *LiveScreen::of(int panel)
{
    QWidget *window = panel > 0 ? PanelWidget(panel) : nullptr;
    if (!window)
        return nullptr;
    // Only a LiveScreen carries this name among the window's own children.
    return static_cast<LiveScreen *>(
        window->findChild<QObject *>(QLatin1String(kObjectName), Qt::FindDirectChildrenOnly));
}

int LiveScreen::open(const ScreenParts &parts, int origin, int event)
{
    if (event != EVENT_COMMIT)
        return 0;
    const int p = LoadPanel(0, kPanelFile, parts.resource);
    if (p < 0)
        return 0; // the calling window stays as it is
    QWidget *window = PanelWidget(p);
    if (!window) {
        DiscardPanel(p);
        return 0;
    }
    panelOrigen = origin;
    *parts.handle = p;
    new LiveScreen(parts, p, window);
    HidePanel(origin);
    if (parts.prepare)
        parts.prepare(p);
    parts.label(p, etiqueta);
    for (const char *timer : parts.timers)
        if (timer)
            setTimerRunning(p, timer, true);
    DisplayPanel(p);
    return 0;
}

int LiveScreen::tick(const Poll &poll, int panel, int event)
{
    if (event != EVENT_TIMER_TICK)
        return 0;
    if (LiveScreen *screen = of(panel))
        screen->runTick(poll);
    return 0;
}

int LiveScreen::close(int panel, int event)
{
    if (event != EVENT_COMMIT)
        return 0;
    LiveScreen *screen = of(panel);
    if (!screen)
        return 0;
    const ScreenParts &parts = screen->m_parts;
    if (parts.beforeClose)
        parts.beforeClose();
    // A link still away is given up now, before the calling window shows its switch.
    screen->letGoOfLink();
    DiscardPanel(panel); // the LiveScreen goes with its window
    if (*parts.handle == panel)
        *parts.handle = 0;
    DisplayPanel(panelOrigen);
    return 0;
}

void LiveScreen::runTick(const Poll &poll)
{
    setTimerRunning(m_panel, poll.timer, false);

    // Every pass's values, or which of its blocks failed, pass through here.
    const PassOutcome pass = runPass(poll);

    if (ui::tickCalledOff())
        return; // the window is closing; should it stay, the panel runtime starts the timer
    auto last = std::find_if(m_lastPasses.begin(), m_lastPasses.end(),
                             [&](const LastPass &l) { return l.timer == poll.timer; });
    if (last == m_lastPasses.end())
        last = m_lastPasses.insert(m_lastPasses.end(), LastPass{QByteArray(poll.timer), {}});
    last->pass = pass;
    if (!pass.blocks.empty())
        showOutcome(pass);
    publishPass(m_panel, pass); // to the trend window, when one is open

    if (pass.complete()) {
        if (poll.complete)
            poll.complete(m_panel);
        if (poll.next)
            setTimerRunning(m_panel, poll.next, true);
        return;
    }
    // Try again on the next tick. A one-shot stage that hands over (the status screen's
    // snapshot) tries again no faster than the poll it hands over to.
    if (poll.next && std::strcmp(poll.next, poll.timer) != 0) {
        const double own = GetCtrlAttribute(m_panel, poll.timer, ATTR_INTERVAL).toDouble();
        const double next = GetCtrlAttribute(m_panel, poll.next, ATTR_INTERVAL).toDouble();
        if (next > own)
            SetCtrlAttribute(m_panel, poll.timer, ATTR_INTERVAL, next);
    }
    setTimerRunning(m_panel, poll.timer, true);
}

PassOutcome LiveScreen::runPass(const Poll &poll) const
{
    PassOutcome pass;
    pass.blocks.resize(poll.blocks.size());
    // A link the program does not hold is not asked: every exchange would fail at once.
    bool going = poll.blocks.empty() || link_in_use();
    for (size_t i = 0; i < poll.blocks.size(); ++i) {
        BlockOutcome &outcome = pass.blocks[i];
        const Block &block = poll.blocks[i];
        outcome.block = &block;
        if (!going)
            continue;
        outcome.reached = true;
        float values[kMaxBlockValues] = {};
        if (!block.read(values)) {
            going = false; // the pass ends at the first read that fails
            continue;
        }
        std::copy(values, values + kMaxBlockValues, outcome.values);
        block.show(m_panel, values, pass);
        outcome.ok = true;
    }
    pass.at = QDateTime::currentDateTime();
    return pass;
}

void LiveScreen::showOutcome(const PassOutcome &pass)
{
    for (const BlockOutcome &outcome : pass.blocks) {
        auto state = std::find_if(m_blocks.begin(), m_blocks.end(),
                                  [&](const BlockState &s) { return s.block == outcome.block; });
        if (state == m_blocks.end())
            state = m_blocks.insert(m_blocks.end(), BlockState{outcome.block});
        state->stale = !outcome.ok;
        if (outcome.ok)
            state->lastGood = pass.at;
        for (QWidget *field : outcome.block->fields(m_panel))
            kit::markStale(field, !outcome.ok);
    }
    refreshNotice();
}

QString LiveScreen::staleNotice() const
{
    bool stale = false;
    QDateTime oldest;
    for (const BlockState &s : m_blocks) {
        if (!s.stale)
            continue;
        stale = true;
        if (s.lastGood.isValid() && (!oldest.isValid() || s.lastGood < oldest))
            oldest = s.lastGood;
    }
    if (!stale)
        return {};
    if (!oldest.isValid())
        return kit::text(714, "Not read from the device yet");
    return kit::text(713, "Last good read %1").arg(kit::clockText(oldest.time()));
}

void LiveScreen::refreshNotice()
{
    SetCtrlVal(m_panel, kNoticeLine, staleNotice());
}

const PassOutcome &LiveScreen::lastPass(const char *timer) const
{
    static const PassOutcome none;
    for (const LastPass &l : m_lastPasses)
        if (l.timer == timer)
            return l.pass;
    return none;
}

void showMeasurements(int panel, const float *values, int count, const char *valuePrefix)
{
    for (int i = 0; i < count && i < kMaxBlockValues; ++i)
        showMeasurement(panel, id(valuePrefix, i).constData(), values[i]);
}

QList<QWidget *> measurementFields(int panel, std::span<const measurements::UnitFamily> units,
                                   const char *valuePrefix, const char *unitPrefix)
{
    QList<QWidget *> fields;
    for (int i = 0; i < int(units.size()); ++i) {
        fields << controls(panel, {id(valuePrefix, i).constData()});
        if (*units[i].base)
            fields << controls(panel, {id(unitPrefix, i).constData()});
    }
    return fields;
}

QList<QWidget *> controls(int panel, std::initializer_list<const char *> ids)
{
    QList<QWidget *> found;
    for (const char *name : ids)
        if (QWidget *w = CtrlWidget(panel, name))
            found << w;
    return found;
}

void clearWhenDiscarded(int *handle, int panel)
{
    if (QWidget *window = PanelWidget(panel))
        new PanelHandle(handle, panel, window);
}

} // namespace mon
