// Files on Windows.
#ifndef NOMINMAX
#define NOMINMAX // std::min and std::max, not the macros of <windows.h>
#endif
#include "platform/files.h"
#include "platform/files_internal.h"

#include <QDir>
#include <QFileDevice>
#include <algorithm>
#include <io.h>
#include <windows.h>

namespace platform {

namespace {
// FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate text, which LocalFree releases. n
// counts wide characters without the terminator, and trimmed() drops the line break that system
// messages end with. An unknown code gives "error" followed by its number.
QString systemText(DWORD e)
{
    wchar_t *text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                       | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, e, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString out = n ? QString::fromWCharArray(text, int(n)).trimmed() : QStringLiteral("error %1").arg(e);
    LocalFree(text);
    return out;
}

// A missing file or a missing folder on the way are both taken as "nothing there", as ENOENT and
// ENOTDIR are on POSIX.
bool absentError(DWORD e) { return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND; }

std::wstring nativePath(const QString &path) { return QDir::toNativeSeparators(path).toStdWString(); }

// Opens for reading without waiting: a named pipe or a device is opened as well, and then
// told apart by its type; following reparse points (symbolic links) as a POSIX open would.
HANDLE openForReading(const QString &path)
{
    // All three share modes are given, so the open does not clash with other programs that read,
    // write, rename or delete the file. OPEN_EXISTING never creates one.
    return CreateFileW(nativePath(path).c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr); // BACKUP_SEMANTICS: folders open too
}

bool regularHandle(HANDLE h, qint64 *size)
{
    // FILE_TYPE_DISK rules out pipes, consoles and character devices. The folder attribute then
    // rules out folders, which open because of backup semantics.
    if (GetFileType(h) != FILE_TYPE_DISK)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    if (size)
        *size = (qint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return true;
}
} // namespace

// The attributes are checked first, so a folder never needs an open. Opening is only used to tell
// a disk file from a device or pipe.
PathKind pathKind(const QString &path, QString *why)
{
    if (path.isEmpty())
        return PathKind::Absent;
    // The attributes tell a folder; a device name ("CON", "COM1", "\\.\pipe\x") has none.
    const DWORD attributes = GetFileAttributesW(nativePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD e = GetLastError();
        if (absentError(e))
            return PathKind::Absent;
        if (why)
            *why = systemText(e);
        return PathKind::Unknown;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return PathKind::Other;
    // Any failure to open, whatever its reason, is taken as a regular file, because the attributes
    // already showed the path exists.
    const HANDLE h = openForReading(path);
    if (h == INVALID_HANDLE_VALUE) {
        // Present but not to be opened (locked by another program, say): it is a file.
        return PathKind::Regular;
    }
    const bool regular = regularHandle(h, nullptr);
    CloseHandle(h);
    return regular ? PathKind::Regular : PathKind::Other;
}

ReadOutcome readRegularFile(const QString &path, qint64 maxBytes, QByteArray *out, QString *why)
{
    out->clear();
    // The same handle is checked and read, so the file checked cannot be swapped before the read.
    const HANDLE h = openForReading(path);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        if (absentError(e))
            return ReadOutcome::Absent;
        if (why)
            *why = systemText(e);
        return ReadOutcome::Failed;
    }
    qint64 size = 0;
    if (!regularHandle(h, &size)) {
        CloseHandle(h);
        return ReadOutcome::NotRegular;
    }
    // Taken from GetLastError inside the reader, before CloseHandle can overwrite the thread's
    // last error.
    DWORD failure = 0;
    const bool read = readBounded(size, maxBytes, out, [&](char *to, qint64 room) -> qint64 {
        DWORD n = 0;
        // ReadFile takes a DWORD count, so room is capped at 1 GiB (1 << 30) before the cast. A
        // shorter count goes back like any other.
        if (!ReadFile(h, to, DWORD(std::min<qint64>(room, 1 << 30)), &n, nullptr)) {
            failure = GetLastError();
            return -1;
        }
        // 0 means the end of the file.
        return n;
    });
    CloseHandle(h);
    if (!read) {
        if (why)
            *why = systemText(failure);
        return ReadOutcome::Failed;
    }
    return ReadOutcome::Read;
}

// _get_osfhandle turns Qt's C runtime descriptor into the system handle. A file that is not open,
// or a descriptor with no handle, counts as synced.
bool syncToDisk(QFileDevice &file, QString *why)
{
    const int fd = file.handle();
    if (fd < 0)
        return true;
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE || FlushFileBuffers(h))
        return true;
    const DWORD e = GetLastError();
    if (e == ERROR_INVALID_HANDLE || e == ERROR_INVALID_FUNCTION || e == ERROR_ACCESS_DENIED)
        return true; // not a file that can be synced (a console, a pipe, a read-only handle)
    if (why)
        *why = systemText(e);
    return false;
}

// Identity here is the volume serial number plus the 64-bit file index, split into high and low
// halves, read from both the open handle and a fresh handle for the path.
OpenedFile openedFileAt(QFileDevice &file, const QString &path, QString *why)
{
    const int fd = file.handle();
    const HANDLE open = fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    BY_HANDLE_FILE_INFORMATION openInfo{}, namedInfo{};
    if (open == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(open, &openInfo)) {
        if (why)
            *why = open == INVALID_HANDLE_VALUE ? QStringLiteral("the file is not open") : systemText(GetLastError());
        return OpenedFile::Unknown;
    }
    if (GetFileType(open) != FILE_TYPE_DISK || (openInfo.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return OpenedFile::NotRegular;
    // Opened for no access at all: only its identity is asked for.
    const HANDLE named = CreateFileW(nativePath(path).c_str(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        if (absentError(e) || e == ERROR_ACCESS_DENIED) // access denied: a file pending deletion
            return OpenedFile::Elsewhere;
        if (why)
            *why = systemText(e);
        return OpenedFile::Unknown;
    }
    const bool known = GetFileInformationByHandle(named, &namedInfo);
    // Read before CloseHandle, which may reset the last error.
    const DWORD e = known ? 0 : GetLastError();
    CloseHandle(named);
    if (!known) {
        if (why)
            *why = systemText(e);
        return OpenedFile::Unknown;
    }
    return namedInfo.dwVolumeSerialNumber == openInfo.dwVolumeSerialNumber
                   && namedInfo.nFileIndexHigh == openInfo.nFileIndexHigh
                   && namedInfo.nFileIndexLow == openInfo.nFileIndexLow
               ? OpenedFile::Same
               : OpenedFile::Elsewhere;
}

} // namespace platform
