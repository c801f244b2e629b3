// Settings of an earlier installation on Windows: three strings in the registry under
// HKEY_LOCAL_MACHINE, read and never written.
#ifndef NOMINMAX
#define NOMINMAX // std::min and std::max, not the macros of <windows.h>
#endif
#include "platform/system_settings.h"

#include <vector>
#include <windows.h>

namespace platform {

namespace {
struct Source {
    const wchar_t *key;
    const wchar_t *value;
    const char *group;
    const char *name;
};
constexpr Source kSources[] = {
    {L"SOFTWARE\\TVK\\Language", L"Language", "Language", "Language"},
    {L"SOFTWARE\\TVK\\Backup", L"Unit", "Backup", "Unit"},
    {L"SOFTWARE\\TVK\\Backup", L"Perm_Contr", "Backup", "Perm_Contr"},
};
// The earlier program read each value into 300 bytes; anything beyond this is no value of
// its own and is not read at all.
constexpr DWORD kMaxBytes = 64 * 1024;
// Plain strings only, as the earlier program wrote them: without RRF_NOEXPAND an expandable
// string would be taken too, its environment variables expanded.
constexpr DWORD kStringOnly = RRF_RT_REG_SZ | RRF_NOEXPAND;

// The string value of source in one view of the registry (KEY_WOW64_32KEY or
// KEY_WOW64_64KEY); false when it is missing, of another type (an expandable string
// included) or too large.
bool readValue(REGSAM view, const Source &source, QString *out)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, source.key, 0, KEY_QUERY_VALUE | view, &key)
        != ERROR_SUCCESS)
        return false;
    bool ok = false;
    // The value may change between asking its size and reading it: a few tries.
    for (int attempt = 0; attempt < 3 && !ok; ++attempt) {
        DWORD size = 0;
        if (RegGetValueW(key, nullptr, source.value, kStringOnly, nullptr, nullptr, &size)
                != ERROR_SUCCESS
            || size > kMaxBytes)
            break;
        // RegGetValueW ends the text with a null character within the size it reports.
        std::vector<wchar_t> text(size / sizeof(wchar_t) + 1, L'\0');
        DWORD got = DWORD(text.size() * sizeof(wchar_t));
        const LSTATUS r = RegGetValueW(key, nullptr, source.value, kStringOnly, nullptr,
                                       text.data(), &got);
        if (r == ERROR_MORE_DATA)
            continue;
        if (r != ERROR_SUCCESS)
            break;
        text.back() = L'\0';
        *out = QString::fromWCharArray(text.data()); // up to the first null character
        ok = true;
    }
    RegCloseKey(key);
    return ok;
}
} // namespace

QList<EarlierSetting> earlierSettings()
{
    QList<EarlierSetting> out;
    for (const REGSAM view : {REGSAM(KEY_WOW64_32KEY), REGSAM(KEY_WOW64_64KEY)}) {
        for (const Source &source : kSources) {
            QString value;
            if (readValue(view, source, &value))
                out.append({QString::fromLatin1(source.group), QString::fromLatin1(source.name),
                            value});
        }
    }
    return out;
}

} // namespace platform
