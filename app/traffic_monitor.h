#pragma once
// The traffic monitor: a window that lists every exchange of the device link as it happens
// (time, direction, frame in hex with passwords masked, a short decoding, round trip and
// result), counts exchanges and failures since the link opened, and saves what it holds as
// text or CSV. It watches the link only while its window is open.
#include "link/observer.h"

#include <QString>
#include <QStringList>

inline constexpr int PANEL_TRAFFIC = 40;
inline constexpr int kTrafficRing = 5000; // exchanges kept; the oldest go first

// Failure kinds counted apart.
enum class TrafficKind { Ok, NoReply, BadReply, Exception, Timeout, Closed };
TrafficKind traffic_kind(int result);

struct TrafficCounters {
    int exchanges = 0;
    int failures[6] = {}; // by TrafficKind (Ok unused)
    qint64 roundTripSumUs = 0;
    int roundTrips = 0;   // exchanges with a measured round trip
    double meanRoundTripMs() const { return roundTrips ? roundTripSumUs / 1000.0 / roundTrips : 0; }
};

// The monitor's store, fed by the link while watching. Rows: two per exchange, the request
// ("->") then the reply ("<-").
void traffic_start_watching();
void traffic_stop_watching();
bool traffic_watching();
void traffic_record(const LinkExchange &e); // what the link's observer calls
void traffic_clear();                       // the rows; the counters run on
void traffic_set_paused(bool on);           // paused: no new rows, the counters run on
int traffic_exchanges();                    // exchanges held
const TrafficCounters &traffic_counters();
// Columns: time, direction, frame, decoding, round trip (ms), result.
QStringList traffic_row(int row);
bool traffic_row_failed(int row);
QString traffic_counters_text();
// The rows held, as aligned text or as CSV (comma-separated, every field quoted).
QByteArray traffic_text(bool csv);

// Window: open from the main window's menu, its buttons, labelling, registration.
void traffic_window_open(int menuBar, const char *item, void *data, int panel);
int traffic_window_pause(int panel, const char *control, int event, void *, int, int);
int traffic_window_clear(int panel, const char *control, int event, void *, int, int);
int traffic_window_save(int panel, const char *control, int event, void *, int, int);
int traffic_window_close(int panel, const char *control, int event, void *, int, int);
void traffic_window_label(int panel, char **labels);
void traffic_label_menu(int menuBar);
// What the window's detail pane shows: the whole request and reply of the selected row's
// exchange (empty when none is selected).
QString traffic_detail_text();
void traffic_register();
extern int trafficPanel;
void traffic_reset_for_tests();
