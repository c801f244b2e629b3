#pragma once
// The link remembered between runs. The main window's link settings are stored each time
// the operator turns the connect switch on (what was typed survives a failed attempt and a
// restart) and are put back into the window at start. Every successful connection puts
// its device at the front of a short list of recent devices, with the model and version
// last read from it; File > Recent devices fills the link settings from one of them.
//
// Everything comes from the settings store ([LastLink], [RecentDevices], platform/store.h) and is
// taken only when it is what the window could hold: a value of the wrong kind, out of
// range or too long is refused (the field keeps what it has, with a warning on the error
// output), never cut or guessed at. In demo mode nothing is remembered: its device listens
// on a new port each run.
#include <QList>
#include <QString>

// One device as the main window reaches it.
struct DeviceLink {
    int port = 100;      // port number: 1..98 a serial port, 99 or 100 TCP
    int baud = 9600;     // one of the main window's baud rates
    int format = 0;      // character format 0..3 (8N1, 8O1, 8E1, 8N2)
    QString host;        // TCP server address or name (kept for a serial port too)
    int tcpPort = 502;   // 1..65535
    int address = 1;     // Modbus address 0..255
    QString model;       // as last read from the device; empty until read
    QString version;
    bool isTcp() const { return port >= 99; }
    // The same device: the same port number and address, and for TCP the same server.
    bool sameDevice(const DeviceLink &other) const;
};

inline constexpr int kRecentDevicesMax = 8;
inline constexpr int kIdentityTextMax = 16; // model or version text kept, characters

namespace linkmemory {

// The link settings last used; false when none are stored. Each field refused is left as
// *out had it.
bool last(DeviceLink *out);
bool saveLast(const DeviceLink &link);
// Newest first, at most kRecentDevicesMax; an entry with a refused link setting is left out.
QList<DeviceLink> recent();
// The device just connected to goes to the front (keeping the model and version known of it).
bool noteConnected(const DeviceLink &link);
// The model and version read from the device at this link, when it is in the list; the
// store is written only when they changed.
void noteIdentity(const DeviceLink &link, const QString &model, const QString &version);
bool clearRecent();

} // namespace linkmemory

// The model and version texts of the device's model/version block (16 bytes), as the
// program shows them.
void recent_identity_texts(const unsigned char block[16], QString *model, QString *version);

// The main window's side.
DeviceLink principal_link_fields(int panel);        // what its link settings hold now
void principal_show_link(int panel, const DeviceLink &link);
// Puts the remembered link settings into a main window (at start).
void principal_restore_remembered_link(int panel);
// The switch was turned on with these settings; connected tells whether the link opened.
void principal_link_remember(int panel, bool connected);
// File > Recent devices on a main window, and its texts in the language in use.
void recent_devices_attach(int panel);
void recent_devices_label(int panel);
// Starts learning the model and version of the devices reached (once, at start).
void recent_devices_start();
