#pragma once
// The device's model and version texts: one 16-byte block (registers 839..846, written at
// 0x20E4), read the way the model/version screen reads it. Every place that names a device
// (the screens, the device report, the compare window, tvk-cli, the device finder) decodes
// the block here, so a device reads the same everywhere.
//
// Layout: bytes 0-9 hold the version (10 characters), bytes 10-15 the model (6 characters);
// each register carries two characters with the first one in its low byte, so block bytes
// 2k and 2k+1 (high byte, low byte of register k) hold characters 2k+1 and 2k. A zero byte
// ends a text early.
//
//   block "2V0.-71b31" "VT-K1A"  ->  version "V2.07-b113", model "TVK-A1"
#include <QString>

namespace modelversion {

inline constexpr int kBlockBytes = 16;
inline constexpr int kVersionChars = 10; // bytes 0-9
inline constexpr int kModelChars = 6;    // bytes 10-15

struct Texts {
    QString model;
    QString version;
};

// The texts as they come, each byte a Latin-1 character: what an edit field shows and a
// save writes back unchanged.
Texts decode(const unsigned char block[kBlockBytes]);

// The texts for a document, a window's header or a terminal: bytes outside printable ASCII
// dropped, blanks at either end cut.
Texts shown(const unsigned char block[kBlockBytes]);

// "model / version" of shown(); "" when both are empty.
QString line(const unsigned char block[kBlockBytes]);

// The block for a version and a model text: each cut to its length, characters past the
// end of a shorter text as zero bytes.
void encode(const QString &version, const QString &model, unsigned char block[kBlockBytes]);

} // namespace modelversion
