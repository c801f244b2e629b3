#include "app/connect.h"

#include "app/recent_devices.h"
#include "app/shell.h"
#include "app/traffic_light.h"
#include "i18n/labels.h"
#include "link/link.h"
#include "link/ports.h"
#include "screens/kit/text.h"
#include "ui/runtime.h"

#include <QComboBox>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTime>
#include <QTimer>
#include <cstring>

namespace {
const char *const kLinkControls[] = {"PRINCIPAL_MODO",     "PRINCIPAL_VELOCIDAD",
                                     "PRINCIPAL_PUERTO",   "PRINCIPAL_IP",
                                     "PRINCIPAL_TCP_PUERTO", "PRINCIPAL_IDENTIDAD"};

void dimLinkSettings(int panel, bool dim)
{
    for (const char *c : kLinkControls)
        SetCtrlAttribute(panel, c, ATTR_DIMMED, dim);
}

bool g_connected = false; // whether the last flip opened the link

// Titles of the link's messages.
QString tcpTitle() { return kit::text(715, "TCP Client"); }
QString serialTitle() { return kit::text(718, "Apertura del Puerto"); }
} // namespace

namespace {
// The serial ports in front of the TCP choices, the ring's choice kept (a number no port has
// stays shown as itself).
void listSerialPorts(int panel)
{
    auto *ports = qobject_cast<QComboBox *>(CtrlWidget(panel, "PRINCIPAL_PUERTO"));
    if (!ports)
        return;
    const QVariant chosen = GetCtrlVal(panel, "PRINCIPAL_PUERTO");
    for (int i = ports->count() - 1; i >= 0; --i)
        if (ports->itemData(i).toInt() < 99)
            ports->removeItem(i);
    int at = 0;
    for (const auto &[number, name] : link_serial_ports())
        InsertListItem(panel, "PRINCIPAL_PUERTO", at++, QString("%1 - %2").arg(number).arg(name),
                       number);
    if (chosen.isValid())
        SetCtrlVal(panel, "PRINCIPAL_PUERTO", chosen.toInt());
}

// Lists the serial ports once the window has been painted, or at once when the port ring is
// used before that: enumerating them goes through the system's device database and would
// keep the window from coming up. Gone after its one listing.
class SerialPortsLater : public QObject {
public:
    SerialPortsLater(int panel, QComboBox *ring) : QObject(ring), m_panel(panel), m_ring(ring)
    {
        ring->installEventFilter(this);
        if (ring->window() != ring)
            ring->window()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::Wheel:
            if (watched == m_ring)
                listNow(); // before the ring opens or moves
            break;
        case QEvent::Paint:
            if (watched != m_ring && !m_posted) {
                m_posted = true; // once this paint is on the screen
                QTimer::singleShot(0, this, [this] { listNow(); });
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    void listNow()
    {
        if (m_done)
            return;
        m_done = true;
        m_ring->removeEventFilter(this);
        m_ring->window()->removeEventFilter(this);
        if (PanelExists(m_panel))
            listSerialPorts(m_panel);
        deleteLater();
    }
    int m_panel;
    QComboBox *m_ring;
    bool m_posted = false, m_done = false;
};
} // namespace

void principal_fill_link_choices(int panel, bool portsLater)
{
    ClearListCtrl(panel, "PRINCIPAL_PUERTO");
    InsertListItem(panel, "PRINCIPAL_PUERTO", -1, "99", 99);
    InsertListItem(panel, "PRINCIPAL_PUERTO", -1, "100", 100);
    principal_label_link_choices(panel);
    SetCtrlVal(panel, "PRINCIPAL_PUERTO", 100);
    auto *ring = qobject_cast<QComboBox *>(CtrlWidget(panel, "PRINCIPAL_PUERTO"));
    if (!portsLater)
        listSerialPorts(panel);
    else if (ring)
        new SerialPortsLater(panel, ring);

    ClearListCtrl(panel, "PRINCIPAL_VELOCIDAD");
    for (int baud : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200})
        InsertListItem(panel, "PRINCIPAL_VELOCIDAD", -1, QString::number(baud), baud);
    SetCtrlVal(panel, "PRINCIPAL_VELOCIDAD", 9600);

    ClearListCtrl(panel, "PRINCIPAL_MODO");
    const char *formats[] = {"8N1", "8O1", "8E1", "8N2"};
    for (int m = 0; m < 4; ++m)
        InsertListItem(panel, "PRINCIPAL_MODO", -1, formats[m], m);
    SetCtrlVal(panel, "PRINCIPAL_MODO", 0);
}

void principal_label_link_choices(int panel)
{
    auto *ports = qobject_cast<QComboBox *>(CtrlWidget(panel, "PRINCIPAL_PUERTO"));
    if (!ports)
        return;
    // 99 speaks Modbus TCP when the TCP port is 502 (an RTU gateway there gets no answer it
    // understands); 100 speaks Modbus TCP on any port. The item and its tooltip say so.
    const QString rule = QString::fromUtf8(Label(473));
    for (const auto &[number, label] : {std::pair{99, 471}, std::pair{100, 472}}) {
        const int i = ports->findData(number);
        if (i < 0)
            continue;
        ports->setItemText(i, QStringLiteral("%1 - %2").arg(number).arg(QString::fromUtf8(Label(label))));
        ports->setItemData(i, rule, Qt::ToolTipRole);
    }
    ports->setToolTip(rule);
}

void principal_restore_link_state(int panel)
{
    if (Puerto > 0)
        SetCtrlVal(panel, "PRINCIPAL_PUERTO", Puerto);
    if (Velocidad > 0)
        SetCtrlVal(panel, "PRINCIPAL_VELOCIDAD", Velocidad);
    SetCtrlVal(panel, "PRINCIPAL_MODO", Modo);
    if (IP[0])
        SetCtrlVal(panel, "PRINCIPAL_IP", QString::fromLatin1(IP));
    if (TCP_Puerto > 0)
        SetCtrlVal(panel, "PRINCIPAL_TCP_PUERTO", TCP_Puerto);
    if (Identidad > 0)
        SetCtrlVal(panel, "PRINCIPAL_IDENTIDAD", int(Identidad));
    SetCtrlVal(panel, "PRINCIPAL_CONECTAR", g_connected ? 1 : 0);
    dimLinkSettings(panel, g_connected);
}

int TVK_new_Abrir_Puerto(int panel, const char *, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        TVK_new_Comunicaciones_On_Off(panel);
    return 0;
}

void TVK_new_Comunicaciones_On_Off(int panel)
{
    Identidad = static_cast<unsigned char>(GetCtrlVal(panel, "PRINCIPAL_IDENTIDAD").toInt());
    if (GetCtrlVal(panel, "PRINCIPAL_CONECTAR").toInt() == 1) {
        Puerto = GetCtrlVal(panel, "PRINCIPAL_PUERTO").toInt();
        Velocidad = GetCtrlVal(panel, "PRINCIPAL_VELOCIDAD").toInt();
        Modo = GetCtrlVal(panel, "PRINCIPAL_MODO").toInt();
        int result;
        // Every number from 99 up is a TCP link (100: Modbus TCP framing on any port).
        if (Puerto >= 99) {
            // Any host name or IPv6 address (IP has room for the longest a name can be).
            link_set_address(GetCtrlVal(panel, "PRINCIPAL_IP").toString().trimmed().toUtf8().left(kHostMax));
            TCP_Puerto = GetCtrlVal(panel, "PRINCIPAL_TCP_PUERTO").toInt();
            result = Brix_Abrir_Puerto(Puerto, Velocidad, Bits, Paridad, Stops, TCP_Puerto, IP);
            if (result < 0) {
                MessagePopup(tcpTitle(), kit::text(717, "Connection to server failed !"));
                SetCtrlVal(panel, "PRINCIPAL_CONECTAR", 0);
            }
        } else {
            link_apply_format(Modo);
            TCP_Puerto = 0;
            IP[0] = '\0';
            result = Brix_Abrir_Puerto(Puerto, Velocidad, Bits, Paridad, Stops, 0, IP);
            if (result < 0) {
                MessagePopup(serialTitle(), QString::fromUtf8(link_port_error_text(result)));
                SetCtrlVal(panel, "PRINCIPAL_CONECTAR", 0);
            }
        }
        if (result >= 0) {
            g_connected = true;
            dimLinkSettings(panel, true);
        }
        principal_link_remember(panel, result >= 0);
    } else {
        dimLinkSettings(panel, false);
        Brix_Cerrar_Puerto(Puerto);
        g_connected = false;
    }
    traffic_light_refresh();
}

namespace {

// The link's notice: what the link did on its own (the device dropped it, opening it again
// failed), said once, in a window that does not stop the program. A drop and the failed
// reconnect that follows are one event: the second line joins the notice still open, never
// a second window; a notice already saying the same is left as it is.
QPointer<QMessageBox> g_notice;

void putLinkNotice(const QString &title, const QString &line)
{
    if (g_notice) {
        QStringList lines = g_notice->text().split(QLatin1Char('\n'));
        if (lines.contains(line))
            return;
        lines << line;
        g_notice->setText(lines.join(QLatin1Char('\n')));
        return;
    }
    auto *box = new QMessageBox(QMessageBox::Warning, title, line, QMessageBox::Ok);
    box->setObjectName(QStringLiteral("linkNotice"));
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    const QString ok = ui::popupButtonTexts().ok;
    if (!ok.isEmpty())
        box->button(QMessageBox::Ok)->setText(ok);
    QObject::connect(box, &QDialog::finished, box, &QObject::deleteLater);
    g_notice = box;
    box->show();
}

// A drop is seen from inside an exchange: the notice comes once the exchange is over.
void showLinkNotice(const QString &title, const QString &line)
{
    ui::post([title, line] { putLinkNotice(title, line); });
}

// The link is open again: a notice still on the screen says so, with the time, so that it
// never stands there as if the device were still away. A notice the operator closed is not
// opened again for it.
void sayReconnected()
{
    const QString line = kit::text(898, "Connected again at %1").arg(kit::clockText(QTime::currentTime()));
    ui::post([line] {
        if (g_notice)
            putLinkNotice(g_notice->windowTitle(), line);
    });
}

} // namespace

QWidget *principal_link_notice() { return g_notice.data(); }

namespace {
// Whether this drop's failed reconnect has been said: once per drop, however many times a
// polling screen tries again while the device is away.
bool g_reasonSaid = false;

void sayReconnectFailed(bool tcp, int code)
{
    if (g_reasonSaid)
        return;
    g_reasonSaid = true;
    // The reason, as when the switch itself fails to connect, in the drop's notice.
    showLinkNotice(tcp ? tcpTitle() : serialTitle(),
                   tcp ? kit::text(717, "Connection to server failed !")
                       : QString::fromUtf8(link_port_error_text(code)));
}
} // namespace

void principal_link_changed(LinkEvent event, int code)
{
    const bool tcp = Puerto >= 99;
    switch (event) {
    case LinkEvent::Dropped:
        // The switch stays On: the program holds the link and the next exchange opens it
        // again; the light goes dark (the link is not open now).
        g_reasonSaid = false;
        showLinkNotice(tcp ? tcpTitle() : serialTitle(),
                       tcp ? kit::text(716, "Server has closed connection!")
                           : kit::text(719, "The serial port is no longer available!"));
        break;
    case LinkEvent::StillAway:
        // A polling screen goes on trying: the switch stays On and the settings dimmed (the
        // operator asked for the link), the light dark.
        sayReconnectFailed(tcp, code);
        break;
    case LinkEvent::Reopened:
        g_connected = true;
        sayReconnected();
        if (PanelExists(panelPrincipal)) {
            SetCtrlVal(panelPrincipal, "PRINCIPAL_CONECTAR", 1);
            dimLinkSettings(panelPrincipal, true);
        }
        break;
    case LinkEvent::Lost:
        g_connected = false;
        if (PanelExists(panelPrincipal)) {
            SetCtrlVal(panelPrincipal, "PRINCIPAL_CONECTAR", 0);
            dimLinkSettings(panelPrincipal, false);
        }
        sayReconnectFailed(tcp, code);
        break;
    }
    traffic_light_refresh();
}
