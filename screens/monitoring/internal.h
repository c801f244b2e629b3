#pragma once
// Helpers shared by the monitoring screens' files.
#include "i18n/labels.h"
#include "screens/kit/image.h"
#include "screens/kit/link_args.h"
#include "screens/kit/text.h"

#include <QByteArray>
#include <QFontMetrics>
#include <QList>
#include <QLocale>
#include <QString>
#include <cmath>

class QWidget;

namespace mon {


// The name of a numbered control: "PARAMETROS_VALOR_" and 3 give "PARAMETROS_VALOR_3".
inline QByteArray id(const char *prefix, int i) { return prefix + QByteArray::number(i); }

// The low byte of a value converted to an unsigned integer.
inline unsigned lowByte(float v) { return static_cast<unsigned>(kit::toInteger(v)) & 0xFFu; }

// A measurement or counter as the measuring screens show it: four decimals, so the
// fields line up and a value rescaled to the large unit keeps its resolution (1000.5 V is
// 1.0005 kV), with the chosen language's decimal separator (1,0005 kV in German) as the
// configuration screens' numbers have it.
inline QString measurementText(float v) { return QLocale().toString(double(v), 'f', 4); }

// The same value in scientific notation ("1.000000E+27", "1,000000E+27"): seven significant
// digits, more when seven do not give back the very float the device sent.
QString scientificText(float v);

// What a field shows for a value that is no number at all (NaN, infinity): never digits.
inline constexpr const char *kNoValue = "\u2014";

// The text of a measurement for a field that has `width` pixels for text in the font of
// `fm`: four decimals when they fit, otherwise scientific notation; the marker for NaN and
// infinity. Never a text that would only show in part.
QString fittedMeasurementText(float v, const QFontMetrics &fm, int width);

// Puts a measurement into a text field through the rule above. The field's tooltip holds
// the value in full (also the raw "nan" / "inf" behind the marker).
void showMeasurement(int panel, const char *ctrl, float v);

// The controls of a display-only panel keep their look but take no mouse or wheel input:
// the rings and switches of the status screen only show what the device holds.
void makeDisplayOnly(int panel);

// Reads of the status screen's snapshot and of its live poll: analog outputs 1 and 2
// (thirteen values each) and the multi-relay block (26 values); false when the read failed.
bool readOutput1(float *values);
bool readOutput2(float *values);
bool readMultiRelays(float *values);

// The panel of the status screen's analog-output tab page (0, 1), or 0.
int outputPage(int panel, int page);

// The twelve relay function slots' state LEDs of the status screen from the multi-relay
// block: value 24 for relay 1, value 25 for relay 2, bit k for slot Fk; and those LEDs.
void showSlotStates(int panel, const float *multi);
QList<QWidget *> slotStateFields(int panel);

} // namespace mon
