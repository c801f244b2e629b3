#include "app/traffic_light.h"

#include "link/link.h"
#include "link/report.h"
#include "ui/runtime.h"
#include "ui/widgets.h"

#include <QFileInfo>
#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <QStatusBar>
#include <QSystemTrayIcon>

namespace {
QSystemTrayIcon *g_tray = nullptr;
QString g_picture;
bool g_dark = false;
QPointer<QLabel> g_statusLight;
int g_handle = 0;

QIcon iconFor(const QString &file) { return QIcon(GetProjectDir() + '/' + file); }

// The idle picture with its green lamp greyed out, while the link is closed.
QIcon darkIcon(const QString &file)
{
    const QIcon icon = iconFor(file);
    QIcon dark;
    for (int size : {16, 18, 22, 32, 48})
        dark.addPixmap(icon.pixmap(size, size, QIcon::Disabled));
    return dark;
}

void show(const QString &file)
{
    g_picture = file;
    g_dark = file == QLatin1String(ICON_IDLE) && !link_is_open();
    const QIcon icon = g_dark ? darkIcon(file) : iconFor(file);
    if (g_tray)
        g_tray->setIcon(icon);
    if (g_statusLight)
        g_statusLight->setPixmap(icon.pixmap(18, 18));
}
} // namespace

int Brix_GEN_Presenta_iconos_comunicaciones_solo_semaforo()
{
    // Offscreen and some Linux desktops have no tray: the icon then lives on only in the
    // status bar and in the remembered picture.
    if (QSystemTrayIcon::isSystemTrayAvailable() && !g_tray) {
        g_tray = new QSystemTrayIcon;
        g_tray->setToolTip("TVK");
        g_tray->show();
    }
    g_handle = 1;
    show(ICON_IDLE);
    return g_handle;
}

int Hace_nada_con_el_icono_de_tareas(int, int, int) { return 0; }

int WT_SetTrayIconAttr_Image(int icon, const char *file)
{
    if (icon != g_handle || !g_handle)
        return -1;
    show(QString::fromUtf8(file));
    return 0;
}

int WT_RemoveSysTrayIcon(int icon)
{
    if (icon != g_handle || !g_handle)
        return -1;
    delete g_tray;
    g_tray = nullptr;
    g_handle = 0;
    return 0;
}

QString traffic_light_picture() { return g_picture; }

bool traffic_light_dark() { return g_dark; }

void traffic_light_refresh()
{
    if (!g_picture.isEmpty())
        show(g_picture);
}

void traffic_light_attach(int panel)
{
    auto *win = qobject_cast<QMainWindow *>(PanelWidget(panel));
    if (!win)
        return;
    auto *light = new QLabel(win);
    light->setObjectName("PRINCIPAL_SEMAFORO");
    light->setToolTip("TVK");
    light->setFixedSize(22, 22);
    win->statusBar()->addPermanentWidget(light);
    g_statusLight = light;
    traffic_light_refresh();
}
