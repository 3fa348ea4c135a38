#include "platform/helperprocess.h"

#include "platform/windows/wide.h"

#include <windows.h>

#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>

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

std::vector<std::string> nativeArguments(int argc, char **argv)
{
    int count = 0;
    const std::unique_ptr<LPWSTR, decltype(&LocalFree)> wide(CommandLineToArgvW(GetCommandLineW(), &count), &LocalFree);
    if (!wide)
        return {argv, argv + argc};
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(win::toUtf8(wide.get()[i]));
    return arguments;
}

void binaryStandardStreams()
{
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

// The parent's job object holds the limits: a process cannot put itself in
// one that its parent could not see.
void limitOwnResources(const HelperLimits &) {}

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
