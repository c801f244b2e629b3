#pragma once
// Shared test helpers: a fresh settings store per test, and bounded waiting.
#include <QString>
#include <functional>

namespace testsupport {

// Points the settings store at a new empty temporary folder (TVK_CONFIG_DIR).
void freshStore();

// Processes events until pred() holds or ms milliseconds have passed; returns pred().
bool waitUntil(const std::function<bool()> &pred, int ms = 5000);

// Folder of the built programs and the files shipped beside them.
QString binDir();

} // namespace testsupport
