#pragma once
// Fuzz targets: each takes any bytes, runs one of the parsers or checkers that meet outside
// input over them, and checks what must hold whatever the input was. Each returns nullptr,
// or the text of the property that failed.
//
// With -DTVK_FUZZ=ON (clang) every target is also a libFuzzer program, fuzz_<name>; the
// normal suite replays the seed corpus fuzz/corpus/<name>/ through the same functions, so
// every input that once mattered is tried again after each change.
#include <cstddef>
#include <cstdint>

namespace fuzz {

using Run = const char *(*)(const std::uint8_t *data, std::size_t size);

// device/configfile.h: parse; a file that parses formats back to text that parses to the
// same image, and a refusal always says why.
const char *configFile(const std::uint8_t *data, std::size_t size);
// i18n/ini.h: the language file as read (UTF-8, else Latin-1), its sections, lookups and
// label tables; reading one section only keeps the sections' places and that section whole.
const char *languageFile(const std::uint8_t *data, std::size_t size);
// link/frames.h: the checks a reply passes (lengths of both framings, CRC, whether it answers
// the request, which framing it is). The first 8 bytes are the request, the rest the reply.
const char *replyChecks(const std::uint8_t *data, std::size_t size);
// The simulator's request side: the bytes as one TCP stream, once as Modbus TCP and once as
// RTU frames; every reply it sends is a well-formed frame of its framing.
const char *simRequests(const std::uint8_t *data, std::size_t size);

// journal/journal.h: one line of the change history. A line taken as a record is consistent
// with itself (bytes twice its count, id in range, read back where it is written, a
// readStart of the line never another place), writes back to a line that reads the same,
// and is undoable only as configuration with its bytes before known.
const char *journalLine(const std::uint8_t *data, std::size_t size);
// journal/undo.h: the undo's check. The first line is a record, the rest the bytes the device
// holds at the record's read place; a check lets through only the record's own range whose
// device bytes are exactly what it wrote, and names a difference whenever it refuses one.
const char *undoCheck(const std::uint8_t *data, std::size_t size);

struct Target {
    const char *name; // also the folder of its seeds: fuzz/corpus/<name>
    Run run;
};
inline constexpr Target kTargets[] = {
    {"config_file", configFile},
    {"language_file", languageFile},
    {"reply_checks", replyChecks},
    {"sim_requests", simRequests},
    {"journal_line", journalLine},
    {"undo_check", undoCheck},
};

} // namespace fuzz
