// tvk-bench-cli-peer: the one-shot benchmark's floor, a bare QCoreApplication that starts
// its event loop and quits.
#include <QCoreApplication>
#include <QTimer>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
