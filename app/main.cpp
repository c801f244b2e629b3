#include "app/shell.h"

#include <QApplication>
#include <cstring>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("tvk");
    QApplication::setStyle("Fusion");
    QApplication::setQuitOnLastWindowClosed(false);
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--demo") == 0)
            tvk_demo = true;
    return tvk_main(argc, argv);
}
