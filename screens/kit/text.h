#pragma once
// Label n of the chosen language as the screens show it; `fallback` while the language file
// does not provide it (a file written before the label existed).
#include <QString>

namespace kit {

QString text(int n, const char *fallback = "");
// The first line of label n (labels that carry a description after their name).
QString firstLine(int n);

} // namespace kit
