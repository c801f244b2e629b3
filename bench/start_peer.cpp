// tvk-bench-start-peer: the start-up benchmark's reference, a bare Qt Widgets program that
// shows the main window's layout (the same widgets and menus, built from the same layout
// file without theme icons and with a check box for the connect switch) and nothing else:
// no labels, no settings, no link, no tray icon.
#include "app/start_probe.h"

#include "ui_principal.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle("Fusion");
    startprobe::installFromEnvironment();
    QMainWindow window;
    Ui::PanelPrincipal ui;
    ui.setupUi(&window);
    window.show();
    return app.exec();
}
