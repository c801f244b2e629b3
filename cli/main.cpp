// tvk-cli: reads and writes the TVK device's register blocks over the program's own link
// (link/) and register map (device/), without any window.
#include "cli/commands.h"
#include "platform/process.h"

#include <QCoreApplication>
#include <clocale>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    platform::plainStandardStreams();
    // Numbers are printed for scripts to read: with a point, whatever the user's locale
    // (the application object has taken the locale from the environment).
    std::setlocale(LC_NUMERIC, "C");
    return tvkCliMain(argc, argv);
}
