#include "app/traffic_light.h"

#include "i18n/labels.h"
#include "link/link.h"
#include "link/report.h"
#include "ui/runtime.h"
#include "ui/widgets.h"

#include <QHash>
#include <QIcon>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QStatusBar>
#include <QSystemTrayIcon>

namespace {
QSystemTrayIcon *g_tray = nullptr;
QString g_picture;
bool g_dark = false;
QPointer<QLabel> g_statusLight;
int g_handle = 0;

// One picture of the light, built once: the tray's icon and the status bar's pixmap. The
// light changes three times per exchange (sending, receiving, idle); a new icon for each
// change would leave new scaled copies in the pixmap cache every time, and the program's
// memory would grow with every exchange while a screen polls.
struct Picture {
    QIcon icon;
    QPixmap statusPixmap;
};
QHash<QString, Picture> g_pictures; // by path, "dark" behind it: a handful of entries

const Picture &picture(const QString &file, bool dark)
{
    const QString path = GetProjectDir() + '/' + file;
    const QString key = dark ? path + QLatin1String("\ndark") : path;
    auto it = g_pictures.constFind(key);
    if (it == g_pictures.constEnd()) {
        Picture p;
        const QIcon icon(path);
        if (dark) {
            // The idle picture with its green lamp greyed out, while the link is closed.
            for (int size : {16, 18, 22, 32, 48})
                p.icon.addPixmap(icon.pixmap(size, size, QIcon::Disabled));
        } else {
            p.icon = icon;
        }
        p.statusPixmap = p.icon.pixmap(18, 18);
        it = g_pictures.insert(key, p);
    }
    return *it;
}

// The light to a screen reader: its name, and what it shows as its description (which it
// announces when it changes).
void describeLight()
{
    int state = 925; // idle
    if (g_dark)
        state = 929;
    else if (g_picture == QLatin1String(ICON_SENDING))
        state = 926;
    else if (g_picture == QLatin1String(ICON_RECEIVING))
        state = 927;
    else if (g_picture == QLatin1String(ICON_FAILURE))
        state = 928;
    const QString name = QString::fromUtf8(Label(924)), text = QString::fromUtf8(Label(state));
    if (g_statusLight->accessibleName() != name)
        g_statusLight->setAccessibleName(name);
    if (g_statusLight->accessibleDescription() != text)
        g_statusLight->setAccessibleDescription(text);
}

// Puts the picture up; unless forced (a new tray or status bar light), nothing is done
// while the light already shows it.
void show(const QString &file, bool force = false)
{
    const bool dark = file == QLatin1String(ICON_IDLE) && !link_is_open();
    if (!force && file == g_picture && dark == g_dark)
        return;
    g_picture = file;
    g_dark = dark;
    const Picture &p = picture(file, dark);
    if (g_tray)
        g_tray->setIcon(p.icon);
    if (g_statusLight) {
        g_statusLight->setPixmap(p.statusPixmap);
        describeLight();
    }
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
    show(ICON_IDLE, true);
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
    if (!g_picture.isEmpty())
        show(g_picture, true);
}
