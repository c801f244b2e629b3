#pragma once
// The device report: what a technician hands over after commissioning, as a PDF. It holds
// the device's model and version, the link and address it was read over, the date, every
// setting of the configuration with its value, unit and meaning, grouped as the screens
// group them, and, when read from a device, one snapshot of the measurements, the energy
// counters and the digital inputs' pulse counters. From a configuration file it holds the
// file's settings only.
//
// The report is built first as a text model (sections of rows, every text in the chosen
// language) and then laid out on A4 pages by the documents' PDF machinery
// (pdf/document.h), written through the checked save. No widgets.
#include "device/configfile.h"
#include "device/measurements.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <string>
#include <vector>

class QTextDocument;

namespace devicereport {

// One read of the measurement, energy and digital-state blocks.
struct Snapshot {
    float network[measurements::kNetworkValues] = {};
    float energy[measurements::kEnergyCounters] = {};
    long long pulses[2] = {}; // digital inputs 1 and 2
};

// Where the configuration came from.
struct Origin {
    QString file;             // the configuration file; empty when read from the device
    QString model, version;   // device only
    QString link;             // device only: "Modbus TCP, 127.0.0.1:502", ...
    int address = -1;         // device only: the slave address
    // Device only: the device's own link settings as read (registers 804 and 805), which no
    // configuration file holds: Modbus address, serial character format code, baud rate code.
    struct DeviceLink {
        int address = 0, format = 0, baudCode = 0;
    };
    std::optional<DeviceLink> deviceLink;
    QDateTime when;           // when it was read (or the report made, for a file)
    std::optional<Snapshot> snapshot;
};

struct Row {
    std::string key;  // the setting's stable key; empty for facts and measurements
    QString name, value, unit, meaning;
    bool invalid = false; // a value the device would not take
};

struct Section {
    QString title;
    std::vector<Row> rows;
};

struct Report {
    QString title;               // "Device report"
    std::vector<Row> facts;      // name and value: model, version, link, address, date, source
    std::vector<Section> settings; // one per group, in the screens' order (a relay's function
                                   // slots 1 to 6, each function before its value)
    QString snapshotNote;        // when the snapshot was taken
    std::vector<Section> snapshot; // measurements, energy, pulse counters (empty for a file)
};

Report build(const configfile::Image &image, const Origin &origin);

// The report laid out as a rich-text document: the title, the facts, one table per group and
// per snapshot section, each with its title and column captions.
void layOut(const Report &report, QTextDocument *doc);

// Lays the report out on A4 pages and saves it at path through the checked save. False,
// with the reason in English in *why, when it could not be written: nothing is left under
// path then (an existing file there stays as it was).
bool writePdf(const Report &report, const QString &path, QString *why = nullptr);

// The model and version texts of the block as every place that names the device reads
// them (device/model_version.h, modelversion::shown).
void modelVersion(const unsigned char block[16], QString *model, QString *version);

// The link in use, from the link globals: "Serial port 3 (/dev/ttyS2), 9600 baud, 8N1",
// "Modbus TCP, 192.168.1.20:502", "RTU over TCP, ...".
QString linkText();

// Device side, over the link globals: the eight configuration ranges as a backup reads them,
// the model and version, the device's own link settings, and one read of the measurements
// and counters into *origin (with the link, the address and the time). Silent; 1, or -1 when
// any read failed.
int readDevice(configfile::Image *image, Origin *origin);

} // namespace devicereport
