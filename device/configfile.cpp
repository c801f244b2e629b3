/*
 * Moves a device's whole configuration between the device and a text file. readDevice and
 * writeDevice walk the eight register ranges in order through the raw range accessors, and each
 * range's bytes sit at their own offset in one flat image. format and parse turn that image into
 * decimal text and back. save reads the whole device before committing a checked temporary file,
 * and load parses the whole file before the first write, so a failed read never replaces the file
 * and a bad file never reaches the device. The device calls use the link globals, which must
 * already be set.
 */
#include "device/configfile.h"

#include "device/accessors.h"
#include "device/registers.h"
#include "link/link.h"
#include "platform/file_io.h"

namespace configfile {
namespace {

// Where range r's bytes start in the image (the ranges follow each other).
int offset(int r)
{
    // Sums the sizes of the ranges before r: if ranges 0 and 1 held 3 and 5 registers, range 2
    // would start at byte 2 * (3 + 5) = 16.
    int at = 0;
    for (int i = 0; i < r; ++i)
        at += 2 * regmap::kConfigRanges[i].count;
    return at;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// One number of a file: an optional sign and 1 to 9 decimal digits (so it fits an int).
bool number(const char *p, int n, int *out)
{
    // Nine digits at most keep v below 1,000,000,000, so the loop cannot overflow an int; a lone
    // sign or an empty token fails the length check.
    int i = 0;
    bool negative = false;
    if (n > 0 && (p[0] == '-' || p[0] == '+')) {
        negative = p[0] == '-';
        i = 1;
    }
    if (n - i < 1 || n - i > 9)
        return false;
    int v = 0;
    for (; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return false;
        v = 10 * v + (p[i] - '0');
    }
    *out = negative ? -v : v;
    return true;
}

void say(QString *why, const QString &text)
{
    if (why)
        *why = text;
}

} // namespace

QByteArray format(const Image &image)
{
    QByteArray text;
    // Each byte takes at most three digits and a space, so 4 * kBytes (952) bytes are enough for
    // the whole text.
    text.reserve(4 * kBytes);
    for (unsigned char b : image) {
        text += QByteArray::number(int(b));
        text += ' ';
    }
    return text;
}

bool parse(const QByteArray &text, Image *image, QString *why)
{
    if (text.size() > kMaxFileBytes) {
        say(why, QStringLiteral("the file is larger than %1 bytes").arg(kMaxFileBytes));
        return false;
    }
    Image out{};
    int count = 0;
    const char *p = text.constData();
    const int n = int(text.size());
    // Tokens are runs of non-space bytes, so a leading, trailing or repeated separator is skipped
    // and adds no number.
    for (int i = 0; i < n;) {
        if (isSpace(p[i])) {
            ++i;
            continue;
        }
        int end = i;
        while (end < n && !isSpace(p[end]))
            ++end;
        int v = 0;
        if (!number(p + i, end - i, &v)) {
            // The quoted token is cut to 12 bytes, with control and non-ASCII bytes shown as '?',
            // so the message stays short and printable.
            QByteArray token = text.mid(i, qMin(end - i, 12));
            for (char &c : token)
                if (uchar(c) < 0x20 || uchar(c) > 0x7e)
                    c = '?';
            say(why, QStringLiteral("item %1 (\"%2\") is not a whole number")
                         .arg(count + 1)
                         .arg(QString::fromLatin1(token)));
            return false;
        }
        // Checked before storing, so the 239th number is refused rather than written past the
        // image.
        if (count == kBytes) {
            say(why, QStringLiteral("the file holds more than %1 numbers").arg(kBytes));
            return false;
        }
        // The mask keeps the low byte of the two's-complement value: 300 stores 44 and -2 stores
        // 254.
        out[size_t(count++)] = static_cast<unsigned char>(v & 0xFF); // modulo 256
        i = end;
    }
    if (count != kBytes) {
        say(why, count == 0 ? QStringLiteral("the file holds no numbers")
                            : QStringLiteral("the file holds %1 numbers instead of %2")
                                  .arg(count)
                                  .arg(kBytes));
        return false;
    }
    // The caller's image changes only on full success; passing a null image makes parse a pure
    // check.
    if (image)
        *image = out;
    return true;
}

int readDevice(Image *image, int *failedRange)
{
    Image out{};
    for (int r = 0; r < kRanges; ++r) {
        const regmap::Range &range = regmap::kConfigRanges[r];
        // Each range lands at its offset in a local image, so a failure partway leaves *image as
        // it was; image must not be null.
        if (TVK_new_Brix_Leer_Rango(Puerto, Identidad, range.start, range.count,
                                    out.data() + offset(r), Telefono, TCP_Puerto,
                                    IP) != 1) {
            if (failedRange)
                *failedRange = r;
            return -1;
        }
    }
    *image = out;
    return 1;
}

int writeDevice(const Image &image, int *failedRange)
{
    for (int r = 0; r < kRanges; ++r) {
        const regmap::Range &range = regmap::kConfigRanges[r];
        // The ranges before the failing one stay written on the device; nothing is undone.
        if (TVK_new_Brix_Escribir_Rango(Puerto, Identidad, range.start, range.count,
                                        image.data() + offset(r), Telefono,
                                        TCP_Puerto, IP) != 1) {
            if (failedRange)
                *failedRange = r;
            return -1;
        }
    }
    return 1;
}

Result save(const QString &path, QString *why, int *failedRange)
{
    // The target and the temporary file are checked first, so a folder we cannot write to
    // (or a FIFO or device given as the file) is found before the device is read; the old
    // file is only replaced by commit(), once every byte is safely written.
    fileio::CheckedSave file(path);
    if (!file.open(why))
        return Result::FileFailed;
    Image image{};
    if (readDevice(&image, failedRange) != 1) {
        // The temporary file is dropped, so the existing file at path is not replaced.
        file.cancel();
        say(why, QStringLiteral("the device did not answer a read of its configuration"));
        return Result::DeviceFailed;
    }
    file.write(format(image));
    return file.commit(why) ? Result::Ok : Result::FileFailed;
}

Result readFile(const QString &path, Image *image, QString *why)
{
    QByteArray text;
    if (!fileio::readRegularFile(path, kMaxFileBytes, &text, why))
        return Result::FileFailed;
    return parse(text, image, why) ? Result::Ok : Result::NotConfig;
}

Result load(const QString &path, QString *why, int *failedRange)
{
    Image image{};
    // The file is read and parsed completely before any register is written, so FileFailed and
    // NotConfig both leave the device untouched.
    const Result r = readFile(path, &image, why);
    if (r != Result::Ok)
        return r;
    if (writeDevice(image, failedRange) != 1) {
        say(why, QStringLiteral("the device did not accept a write of its configuration"));
        return Result::DeviceFailed;
    }
    return Result::Ok;
}

} // namespace configfile
