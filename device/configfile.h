#pragma once
// Configuration files: the whole configuration of a device as eight register ranges
// (regmap::kConfigRanges: analog input, analog output 1, potentiometer ranges, equipment
// from 806 to relay 1's function, the rest of relay 1 and the start of relay 2, the rest of
// relay 2 with the relay configuration source, the function slots of both relays, analog
// output 2), 238 register bytes in that order, each register high byte first.
//
// The file is text: each byte in decimal ("0" to "255", no sign, no leading zeros) followed
// by one space, nothing else (no line break, header or checksum). The device's address,
// serial settings, passwords, relay states and read-only values are not in it.
//
// Reading a file back is lenient with what a person may have edited by hand (any white
// space between the numbers, numbers taken modulo 256, so 256 loads 0 and -1 loads 255) and
// strict with everything else: anything but exactly 238 numbers is refused before the
// device is touched. Used by the program's File menu and by tvk-cli.
#include <QByteArray>
#include <QString>
#include <array>

namespace configfile {

inline constexpr int kRanges = 8;
inline constexpr int kBytes = 238;
// A file larger than this is not a configuration file (ours take at most 952 bytes; the
// margin is for hand-edited separators). Nothing beyond it is read.
inline constexpr qint64 kMaxFileBytes = 16 * 1024;

using Image = std::array<unsigned char, kBytes>;

// The file text of an image: "%d " per byte.
QByteArray format(const Image &image);

// Parses a file text into an image. False, with the reason in English in *why, for
// anything that is not exactly 238 whole numbers separated by white space.
bool parse(const QByteArray &text, Image *image, QString *why = nullptr);

// Device side, over the link globals (link/link.h). Each returns 1, or -1 with the index
// (0..7) of the range that failed in *failedRange; the ranges after it are not touched.
// Reads are silent; writes report their failures through the link's error report.
int readDevice(Image *image, int *failedRange = nullptr);
int writeDevice(const Image &image, int *failedRange = nullptr);

enum class Result {
    Ok,
    DeviceFailed, // a range could not be read or written (failedRange tells which)
    FileFailed,   // the file could not be created, written, opened or read, or the path
                  // names something that is not a regular file (a FIFO, a device, a folder)
    NotConfig,    // the file is not a configuration file; nothing was written
};

// Save: reads every range and only then replaces the file at path, through a temporary file
// beside it (platform/file_io.h: every byte written, flushed and synced before the old file is
// replaced). A failed read or write (a full disk, a file-size limit) leaves an existing file
// exactly as it was; a path that is not a regular file is refused before the device is read.
Result save(const QString &path, QString *why = nullptr, int *failedRange = nullptr);

// Reads and parses a regular file (at most kMaxFileBytes + 1 bytes are read; a FIFO or a
// device is refused, never waited on), without touching the device.
Result readFile(const QString &path, Image *image, QString *why = nullptr);

// Load: readFile, then writeDevice. The passwords must have been given before.
Result load(const QString &path, QString *why = nullptr, int *failedRange = nullptr);

} // namespace configfile
