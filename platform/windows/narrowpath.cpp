#include "platform/narrowpath.h"

#include "platform/windows/win32.h"

#include <windows.h>

namespace platform {

namespace {

// text in the ANSI code page, only if every character is in it: a best-fit
// stand-in ("a" for "á") would name another file.
bool toAnsi(const std::wstring &text, std::string *out)
{
    BOOL lossy = FALSE;
    const int count = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()),
                                          nullptr, 0, nullptr, &lossy);
    if (count <= 0 || lossy)
        return false;
    out->assign(static_cast<std::size_t>(count), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()), out->data(), count,
                        nullptr, &lossy);
    return !lossy;
}

} // namespace

bool narrowPathForLegacyLibrary(const std::string &path, std::string *narrow, std::string *why)
{
    // With UTF-8 as the ANSI code page (a Windows 10 option) fopen() takes
    // the path as it is.
    if (GetACP() == CP_UTF8) {
        *narrow = path;
        return true;
    }
    const std::wstring wide = win::toWide(path);
    if (toAnsi(wide, narrow))
        return true;
    // The 8.3 name is ASCII, where the volume keeps such names at all.
    const DWORD size = GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (size > 0) {
        std::wstring shortPath(size, L'\0');
        const DWORD n = GetShortPathNameW(wide.c_str(), shortPath.data(), size);
        if (n > 0 && n < size) {
            shortPath.resize(n);
            if (toAnsi(shortPath, narrow))
                return true;
        }
    }
    *why = "cannot be opened (its name has characters this system's code page lacks, and no short name: rename it "
           "or its folder)";
    return false;
}

} // namespace platform
