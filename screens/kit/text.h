#pragma once
// Label n of the chosen language as the screens show it; `fallback` while the language file
// does not provide it (a file written before the label existed).
#include <QString>

class QTime;

namespace kit {

QString text(int n, const char *fallback = "");
// The first line of label n (labels that carry a description after their name).
QString firstLine(int n);
// A time of day as the chosen language writes it, to the second, without a time zone
// ("14:03:07" in German, "2:03:07 PM" in English).
QString clockText(const QTime &t);

} // namespace kit
