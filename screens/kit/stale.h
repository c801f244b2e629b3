#pragma once
// How a screen shows a value that is no longer live: the read that would have refreshed it
// failed, so the control still holds what an earlier read brought. One look for every kind
// of control (text and numeric fields, rings, gauges, LEDs, switches, pictures, graphs): the
// control is drawn in grey and faded, whatever it draws itself. The control also carries the
// dynamic property "stale" (true while marked), for style sheets and for tests.
class QWidget;

namespace kit {

// Marks the control as holding an old value, or clears the mark. Marking twice is harmless.
void markStale(QWidget *control, bool stale);
bool isStale(const QWidget *control);

} // namespace kit
