#include "platform/helperprocess.h"

#include "platform/windows/win32.h"

#include <windows.h>

#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace platform {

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

} // namespace platform
