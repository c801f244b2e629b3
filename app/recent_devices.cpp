/*
 * Remembers link settings between runs in the settings store. The LastLink group holds the
 * settings last used, and RecentDevices holds up to kRecentDevicesMax entries under the prefixes
 * "1." onward, newest first, each with the model and version last read. StoredValues checks every
 * value it reads and refuses a bad one with a warning, and readStoredLink leaves a refused field
 * as the caller had it. Each change to the list reads it back with recent(), edits it and writes
 * it again through writeRecent. identityRead learns model and version from reads passing the write
 * seam, and the Recent devices submenu is rebuilt from the store each time it opens.
 */
#include "app/recent_devices.h"

#include "app/info.h"
#include "app/shell.h"
#include "device/registers.h"
#include "device/write_seam.h"
#include "i18n/labels.h"
#include "link/link.h"
#include "ui/runtime.h"
#include "platform/store.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <utility>

namespace {

const QString kLastGroup = QStringLiteral("LastLink");
const QString kRecentGroup = QStringLiteral("RecentDevices");

// The accepted baud rates; a stored BaudRate inside 1200..115200 that is not among these, such as
// 14400, is refused.
constexpr int kBaudRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

// Labels of the menu (the language file).
constexpr int kLabelRecentDevices = 710;
constexpr int kLabelNoRecentDevices = 711;
constexpr int kLabelClearList = 712;

QString menuLabel(int n) { return QString::fromUtf8(Label(n)); }

// The warning names the settings file, the group and the full key, for example "[RecentDevices]
// 3.Port".
void warnRefused(const QString &group, const QString &name, const char *why)
{
    qWarning("tvk: settings file %s: [%s] %s refused: %s", qPrintable(store::filePath()),
             qPrintable(group), qPrintable(name), why);
}

// Reads one group's values (with a name prefix: "3." for the third recent device), each
// checked before it is taken. `refused` tells whether any value present was refused.
class StoredValues {
public:
    StoredValues(QString group, QString prefix) : m_group(std::move(group)), m_prefix(std::move(prefix)) {}

    // Tells only whether the key exists; the value is not checked and nothing is marked refused.
    bool present(const char *name) const
    {
        QString unused;
        return store::readString(m_group, m_prefix + name, &unused);
    }

    // A whole number written in decimal digits (nothing else), within min..max.
    bool number(const char *name, int min, int max, int *out)
    {
        // A missing key returns false without counting as a refusal; a present value that fails
        // any check sets anyRefused.
        QString text;
        if (!store::readString(m_group, m_prefix + name, &text))
            return false;
        // Six characters at most bound the value at 999999, so toInt cannot overflow. "0000042"
        // has seven characters and is refused even though it means 42, while "-5" fails the digit
        // test below.
        if (text.isEmpty() || text.size() > 6)
            return refused(name, "not a number of the allowed range");
        for (QChar c : text)
            if (c < u'0' || c > u'9')
                return refused(name, "not a whole number");
        const int v = text.toInt();
        if (v < min || v > max)
            return refused(name, "out of range");
        *out = v;
        return true;
    }

    // A text of printable characters without spaces (a server address or name), at most
    // kHostMax bytes in UTF-8.
    bool host(const char *name, QString *out)
    {
        QString text;
        if (!store::readString(m_group, m_prefix + name, &text))
            return false;
        // Both the character count and the UTF-8 byte count are limited, because a character
        // outside ASCII takes more than one byte.
        if (text.size() > kHostMax || text.toUtf8().size() > kHostMax)
            return refused(name, "longer than a server address can be");
        for (QChar c : text)
            if (!c.isPrint() || c.isSpace())
                return refused(name, "holds a space or a control character");
        *out = text;
        return true;
    }

    // A model or version text: printable ASCII, at most kIdentityTextMax characters.
    bool identity(const char *name, QString *out)
    {
        QString text;
        if (!store::readString(m_group, m_prefix + name, &text))
            return false;
        if (text.size() > kIdentityTextMax)
            return refused(name, "longer than the device's text");
        // Only characters from space through tilde pass. This is the same set cleanIdentityText
        // keeps, so a cleaned text that is stored reads back accepted.
        for (QChar c : text)
            if (c < u' ' || c > u'~')
                return refused(name, "holds a character the device does not send");
        *out = text;
        return true;
    }

    bool anyRefused() const { return m_refused; }

    // Public so that a caller can refuse a value for a reason of its own, as readStoredLink does
    // for a baud rate outside the list. It always returns false, so a check can end with return
    // refused(...).
    bool refused(const char *name, const char *why)
    {
        m_refused = true;
        warnRefused(m_group, m_prefix + name, why);
        return false;
    }
private:
    QString m_group, m_prefix;
    bool m_refused = false;
};

bool isBaudRate(int v)
{
    for (int b : kBaudRates)
        if (b == v)
            return true;
    return false;
}

// The link settings of a group into *link; false when a value present was refused.
bool readStoredLink(StoredValues &values, DeviceLink *link)
{
    // Each field is assigned only when its value passes, so a missing or refused value leaves
    // *link as it came in. All six values are tried even after a refusal, so every bad one gets
    // its warning. Model and version are not read here.
    int v = 0;
    if (values.number("Port", 1, 100, &v))
        link->port = v;
    if (values.number("BaudRate", 1200, 115200, &v)) {
        if (isBaudRate(v))
            link->baud = v;
        else
            values.refused("BaudRate", "not one of the baud rates");
    }
    if (values.number("Format", 0, 3, &v))
        link->format = v;
    QString host;
    if (values.host("Host", &host))
        link->host = host;
    if (values.number("TcpPort", 1, 65535, &v))
        link->tcpPort = v;
    if (values.number("Address", 0, 255, &v))
        link->address = v;
    return !values.anyRefused();
}

// Key and value pairs for one link, with the prefix placed before each key. Model and version are
// added only by writeRecent, so LastLink holds neither.
QList<std::pair<QString, QString>> storedLinkValues(const DeviceLink &l, const QString &prefix)
{
    return {{prefix + "Port", QString::number(l.port)},
            {prefix + "BaudRate", QString::number(l.baud)},
            {prefix + "Format", QString::number(l.format)},
            {prefix + "Host", l.host},
            {prefix + "TcpPort", QString::number(l.tcpPort)},
            {prefix + "Address", QString::number(l.address)}};
}

// Numbers the entries from "1." in list order and stops at kRecentDevicesMax. For example, a list
// of nine keeps its first eight, so the oldest entry falls off.
bool writeRecent(const QList<DeviceLink> &list)
{
    QList<std::pair<QString, QString>> values;
    for (int i = 0; i < list.size() && i < kRecentDevicesMax; ++i) {
        const QString prefix = QString::number(i + 1) + '.';
        const DeviceLink &l = list[i];
        values += storedLinkValues(l, prefix);
        values += {{prefix + "Model", l.model}, {prefix + "Version", l.version}};
    }
    return store::writeGroup(kRecentGroup, values);
}

// Model and version from the device: printable, within the length kept.
QString cleanIdentityText(const QString &text)
{
    // The text is first cut to kIdentityTextMax characters, then every character outside
    // space..tilde becomes '?'; for example, "AB\tC" becomes "AB?C".
    QString s = text.left(kIdentityTextMax);
    for (QChar &c : s)
        if (c < u' ' || c > u'~')
            c = u'?';
    return s;
}

// A read that brought the model/version block: the device at that link is known by it now.
void identityRead(const writeseam::Target &link, int start, int count, const unsigned char *bytes)
{
    const regmap::ReadBlock &block = regmap::rd::ModelVersion;
    // Only a read that covers the whole block counts. With the block at start S and count C, a
    // read of C+4 registers from S-2 qualifies; a read starting at S+1 does not, nor does one
    // without bytes.
    if (start > block.start || start + count < block.start + block.count || !bytes)
        return;
    // Only port, address, host and TCP port are filled, which is what sameDevice compares; baud
    // rate and format keep their defaults.
    DeviceLink l;
    l.port = link.port;
    l.address = link.slave;
    // A null ip becomes an empty host, which matters only for a TCP port, where the hosts are
    // compared.
    l.host = QString::fromUtf8(link.ip ? link.ip : "");
    l.tcpPort = link.tcpPort;
    QString model, version;
    // Each register is two bytes, so the block's bytes begin 2*(S-start) into the read; a read
    // from S-2 skips 4 bytes.
    recent_identity_texts(bytes + 2 * (block.start - start), &model, &version);
    linkmemory::noteIdentity(l, model, version);
}

} // namespace

// Serial devices match on port and address alone. TCP devices also need the same TCP port and
// host, with the host compared without regard to case, so "Server.Local" and "server.local" are
// one device. Baud rate, format, model and version are never compared.
bool DeviceLink::sameDevice(const DeviceLink &other) const
{
    if (port != other.port || address != other.address)
        return false;
    return !isTcp() || (tcpPort == other.tcpPort && host.compare(other.host, Qt::CaseInsensitive) == 0);
}

namespace linkmemory {

bool last(DeviceLink *out)
{
    // LastLink keys have no prefix, and the presence of Port decides whether anything is stored. A
    // refused value inside is only warned about, and true is still returned.
    StoredValues values(kLastGroup, {});
    if (!values.present("Port"))
        return false;
    readStoredLink(values, out);
    return true;
}

bool saveLast(const DeviceLink &link)
{
    return store::writeGroup(kLastGroup, storedLinkValues(link, {}));
}

QList<DeviceLink> recent()
{
    QList<DeviceLink> list;
    // Slots are read from 1 upward, so the list stays newest first. A slot needs Port and Address,
    // every link value accepted and, for TCP, a host. A model or version that fails its check is
    // simply left empty. A later slot that matches an earlier one is dropped, so duplicates in the
    // store collapse to the newest.
    for (int i = 1; i <= kRecentDevicesMax; ++i) {
        StoredValues values(kRecentGroup, QString::number(i) + '.');
        if (!values.present("Port") || !values.present("Address"))
            continue;
        DeviceLink l;
        if (!readStoredLink(values, &l))
            continue; // a device with a refused setting is not offered
        if (l.isTcp() && l.host.isEmpty())
            continue;
        values.identity("Model", &l.model);
        values.identity("Version", &l.version);
        bool known = false;
        for (const DeviceLink &earlier : std::as_const(list))
            known = known || earlier.sameDevice(l);
        if (!known)
            list.append(l);
    }
    return list;
}

bool noteConnected(const DeviceLink &link)
{
    DeviceLink front = link;
    QList<DeviceLink> list = recent();
    // Walks backwards so that removeAt does not shift indexes still to be visited. Because
    // recent() keeps one entry per device, at most one is removed, and its model and version carry
    // over when the new link brings none.
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        if (!list[i].sameDevice(link))
            continue;
        if (front.model.isEmpty() && front.version.isEmpty()) {
            front.model = list[i].model;
            front.version = list[i].version;
        }
        list.removeAt(i);
    }
    // The stored serial entry gets an empty host and TCP port 502, whatever the window's unused
    // TCP fields held.
    if (!front.isTcp()) { // a serial device's entry holds no server
        front.host.clear();
        front.tcpPort = 502;
    }
    // The list can hold one entry more than the limit here; writeRecent drops the oldest.
    list.prepend(front);
    return writeRecent(list);
}

// Only devices already in the list are updated; a device never connected to is not added. The
// texts are cleaned first so the comparison matches what would be stored, and an unchanged
// identity causes no write.
void noteIdentity(const DeviceLink &link, const QString &model, const QString &version)
{
    QList<DeviceLink> list = recent();
    const QString m = cleanIdentityText(model), v = cleanIdentityText(version);
    bool changed = false;
    for (DeviceLink &l : list) {
        if (l.sameDevice(link) && (l.model != m || l.version != v)) {
            l.model = m;
            l.version = v;
            changed = true;
        }
    }
    if (changed)
        writeRecent(list);
}

bool clearRecent() { return store::writeGroup(kRecentGroup, {}); }

} // namespace linkmemory

void recent_identity_texts(const unsigned char block[16], QString *model, QString *version)
{
    // The version screen's reading of the block (app/version.cpp).
    QString v, m;
    version_from_block(block, &v, &m);
    *model = cleanIdentityText(m);
    *version = cleanIdentityText(v);
}

// --- the main window ---------------------------------------------------------------------

DeviceLink principal_link_fields(int panel)
{
    // Reads the window's six link controls, with the host trimmed of surrounding spaces; model and
    // version stay empty.
    DeviceLink l;
    l.port = GetCtrlVal(panel, "PRINCIPAL_PUERTO").toInt();
    l.baud = GetCtrlVal(panel, "PRINCIPAL_VELOCIDAD").toInt();
    l.format = GetCtrlVal(panel, "PRINCIPAL_MODO").toInt();
    l.host = GetCtrlVal(panel, "PRINCIPAL_IP").toString().trimmed();
    l.tcpPort = GetCtrlVal(panel, "PRINCIPAL_TCP_PUERTO").toInt();
    l.address = GetCtrlVal(panel, "PRINCIPAL_IDENTIDAD").toInt();
    return l;
}

void principal_show_link(int panel, const DeviceLink &l)
{
    SetCtrlVal(panel, "PRINCIPAL_PUERTO", l.port);
    SetCtrlVal(panel, "PRINCIPAL_VELOCIDAD", l.baud);
    SetCtrlVal(panel, "PRINCIPAL_MODO", l.format);
    SetCtrlVal(panel, "PRINCIPAL_IP", l.host);
    SetCtrlVal(panel, "PRINCIPAL_TCP_PUERTO", l.tcpPort);
    SetCtrlVal(panel, "PRINCIPAL_IDENTIDAD", l.address);
}

void principal_restore_remembered_link(int panel)
{
    // The window's current values are the starting point, so a field refused in the store keeps
    // what the window already showed.
    DeviceLink l = principal_link_fields(panel);
    if (linkmemory::last(&l))
        principal_show_link(panel, l);
}

void principal_link_remember(int panel, bool connected)
{
    // Demo mode stores nothing, neither the last settings nor the list.
    if (tvk_demo)
        return;
    const DeviceLink l = principal_link_fields(panel);
    // The last settings are saved even when the connection failed, so what was typed survives;
    // only a connection that opened enters the list.
    linkmemory::saveLast(l);
    if (connected)
        linkmemory::noteConnected(l);
}

namespace {

QString characterFormatText(int format)
{
    static const char *const formats[] = {"8N1", "8O1", "8E1", "8N2"};
    // A format outside 0..3 gives an empty text instead of reading past the table.
    return format >= 0 && format < 4 ? QString::fromLatin1(formats[format]) : QString();
}

// One device in the menu, in the language in use: where it is, its address, and what it
// said it was.
QString recentEntryText(const DeviceLink &l)
{
    QStringList parts;
    // A TCP entry shows host:port, with an address containing a colon put in brackets (such as
    // "[::1]:502"), and a label chosen by port 99 or 100. A serial entry shows the port label and
    // number, then the baud rate and format, such as "9600 8N1". The address follows, then the
    // model and version when known, all joined by " · ".
    if (l.isTcp()) {
        const bool ipv6 = l.host.contains(':');
        parts << QString("%1:%2").arg(ipv6 ? '[' + l.host + ']' : l.host).arg(l.tcpPort)
              << menuLabel(l.port == 99 ? 471 : 472);
    } else {
        parts << QString("%1 %2").arg(menuLabel(17)).arg(l.port)
              << QString("%1 %2").arg(l.baud).arg(characterFormatText(l.format));
    }
    parts << QString("%1 %2").arg(menuLabel(7)).arg(l.address);
    QStringList identity;
    if (!l.model.isEmpty())
        identity << QString("%1 %2").arg(menuLabel(231), l.model);
    if (!l.version.isEmpty())
        identity << QString("%1 %2").arg(menuLabel(405), l.version);
    if (!identity.isEmpty())
        parts << identity.join(QStringLiteral(", "));
    QString text = parts.join(QStringLiteral(" · "));
    return text.replace('&', QStringLiteral("&&")); // no shortcut marks from a host name
}

QMenu *recentMenu(int panel)
{
    QWidget *w = PanelWidget(panel);
    return w ? w->findChild<QMenu *>("MENU_RECENT_DEVICES") : nullptr;
}

// The menu's items from the store, each enabled while the link settings can be edited.
void fillRecentMenu(int panel, QMenu *menu)
{
    menu->clear();
    const QList<DeviceLink> list = linkmemory::recent();
    const bool editable = !GetCtrlAttribute(panel, "PRINCIPAL_PUERTO", ATTR_DIMMED).toBool();
    if (list.isEmpty()) {
        // An empty list shows one disabled item and no item for clearing.
        menu->addAction(menuLabel(kLabelNoRecentDevices))->setEnabled(false);
        return;
    }
    for (const DeviceLink &l : list) {
        QAction *a = menu->addAction(recentEntryText(l));
        a->setEnabled(editable);
        QObject::connect(a, &QAction::triggered, menu, [panel, l] {
            // Checked again when the item is triggered, because the panel may be gone, or its link
            // fields dimmed, since the menu was filled.
            if (PanelExists(panel) && !GetCtrlAttribute(panel, "PRINCIPAL_PUERTO", ATTR_DIMMED).toBool())
                principal_show_link(panel, l);
        });
    }
    menu->addSeparator();
    QAction *clear = menu->addAction(menuLabel(kLabelClearList));
    // The menu is filled from the store again on its next opening, so the cleared list shows then.
    QObject::connect(clear, &QAction::triggered, menu, [] { linkmemory::clearRecent(); });
}

} // namespace

void recent_devices_attach(int panel)
{
    QWidget *w = PanelWidget(panel);
    QMenu *files = w ? w->findChild<QMenu *>("MENU_FICHEROS") : nullptr;
    // A second attach does nothing, since the submenu is found by its object name; a window
    // without the files menu gets no submenu.
    if (!files || recentMenu(panel))
        return;
    auto *menu = new QMenu(files);
    menu->setObjectName("MENU_RECENT_DEVICES");
    files->addSeparator();
    files->addMenu(menu);
    // Filled afresh each time it opens, so changes made by connections or identity reads since
    // then are shown.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [panel, menu] { fillRecentMenu(panel, menu); });
    recent_devices_label(panel);
}

void recent_devices_label(int panel)
{
    if (QMenu *menu = recentMenu(panel)) {
        // Sets the title and refills the entries, so the entry texts follow a change of language.
        menu->setTitle(menuLabel(kLabelRecentDevices));
        fillRecentMenu(panel, menu);
    }
}

// Each read passing the write seam is offered to identityRead.
void recent_devices_start() { writeseam::watchReads(identityRead); }
