/*
 * Starts the program and returns its exit code. A first scan of the arguments sends --version,
 * --data-dir or --help to answerOnTerminal, which builds only a QCoreApplication and returns
 * before any window exists. Otherwise a QApplication is set up with the program look, the start
 * probe is installed and --demo is noted in tvk_demo. tvk_main then runs everything else and gives
 * the exit code.
 */
#include "app/shell.h"
#include "i18n/language.h"
#include "platform/process.h"
#include "ui/runtime.h"
#include "app/start_probe.h"

#include <QApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstring>

#ifndef TVK_VERSION
#define TVK_VERSION "0"
#endif

namespace {

// --version, --data-dir and --help answer on the terminal, without a window (and without a
// display).
int answerOnTerminal(int argc, char **argv, const char *option)
{
    QCoreApplication app(argc, argv);
    platform::useParentConsole();
    if (std::strcmp(option, "--version") == 0) {
        std::printf("tvk %s\n", TVK_VERSION);
        return 0;
    }
    if (std::strcmp(option, "--help") == 0) {
        std::fputs("usage: tvk [--demo] [--version] [--data-dir] [--help]\n"
                   "  --demo      start with a simulated device built in, the link settings pointing at it\n"
                   "  --version   print the version and exit\n"
                   "  --data-dir  print the folder of the language file, pictures and manuals, and exit\n"
                   "  --help      print this and exit\n",
                   stdout);
        return 0;
    }
    // The folder the program reads its language file, pictures and manuals from.
    const bool found = QFileInfo(language_file_path()).isFile();
    // The folder is printed even when the language file is missing from it; the exit code 1 then
    // tells a script that the folder is not usable.
    std::printf("%s\n", qPrintable(GetProjectDir()));
    if (!found)
        std::fprintf(stderr, "tvk: no language.ini in %s\n", qPrintable(GetProjectDir()));
    return found ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    // The first of these options wins, and it is checked before the QApplication exists; for
    // example, "tvk --demo --help" prints the usage and opens no window.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "--data-dir") == 0
            || std::strcmp(argv[i], "--help") == 0)
            return answerOnTerminal(argc, argv, argv[i]);
    QApplication app(argc, argv);
    QApplication::setApplicationName("tvk");
    QApplication::setDesktopFileName("tvk");
    ui::applyProgramLook();
    // Closing the last window does not by itself end the application.
    QApplication::setQuitOnLastWindowClosed(false);
    // Installed before the main window exists, so its first paint is seen.
    startprobe::installFromEnvironment();
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--demo") == 0)
            tvk_demo = true;
    return tvk_main(argc, argv);
}
