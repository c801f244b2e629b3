#include "screens/monitoring/live_screen.h"

#include "screens/monitoring/internal.h"

#include "device/measurements.h"
#include "i18n/labels.h"
#include "screens/monitoring/monitoring.h"
#include "ui/runtime.h"

#include <QWidget>

namespace mon {

namespace {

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

int LiveScreen::open(int origin, int event) const
{
    if (event != EVENT_COMMIT)
        return 0;
    const int p = LoadPanel(0, kPanelFile, m_parts.resource);
    if (p < 0)
        return 0; // the calling window stays as it is
    panelOrigen = origin;
    *m_parts.handle = p;
    clearWhenDiscarded(m_parts.handle, p);
    HidePanel(origin);
    if (m_parts.prepare)
        m_parts.prepare(p);
    m_parts.label(p, etiqueta);
    for (const char *timer : m_parts.timers)
        if (timer)
            setTimerRunning(p, timer, true);
    DisplayPanel(p);
    return 0;
}

int LiveScreen::tick(const Poll &poll, int panel, int event)
{
    if (event != EVENT_TIMER_TICK)
        return 0;
    setTimerRunning(panel, poll.timer, false);
    if (!poll.pass(panel))
        return 0; // frozen on the last good values until the screen is opened again
    if (poll.next)
        setTimerRunning(panel, poll.next, true);
    return 0;
}

int LiveScreen::close(int event) const
{
    if (event != EVENT_COMMIT)
        return 0;
    if (m_parts.beforeClose)
        m_parts.beforeClose();
    DiscardPanel(*m_parts.handle);
    *m_parts.handle = 0;
    DisplayPanel(panelOrigen);
    return 0;
}

bool pollMeasurements(int panel, const MeasuringScreen &screen)
{
    static_assert(measurements::kNetworkValues <= kMaxMeasurements
                  && measurements::kEnergyCounters <= kMaxMeasurements);
    float values[kMaxMeasurements] = {};
    if (screen.read(Puerto, Identidad, values, DEVICE_LINK) != 1)
        return false;
    screen.units(panel, values);
    for (int i = 0; i < screen.count && i < kMaxMeasurements; ++i)
        showMeasurement(panel, id(screen.valuePrefix, i).constData(), values[i]);
    return true;
}

void clearWhenDiscarded(int *handle, int panel)
{
    if (QWidget *window = PanelWidget(panel))
        new PanelHandle(handle, panel, window);
}

} // namespace mon
