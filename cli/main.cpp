// tvk-cli: reads and writes the TVK device's register blocks over the program's own link
// (link/) and register map (device/), without any window.
#include "cli/commands.h"
#include "platform/process.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    platform::plainStandardStreams();
    return tvkCliMain(argc, argv);
}
