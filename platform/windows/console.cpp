#include "platform/console.h"

#include "platform/helperprocess.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

namespace platform {

// A console, not a file or a pipe (_isatty also says yes to NUL).
bool isTerminal(std::FILE *stream)
{
    DWORD mode = 0;
    return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))), &mode) != 0;
}

ConsoleSession::ConsoleSession()
{
    binaryStandardStreams();
    _setmode(_fileno(stderr), _O_BINARY);
    // The program writes UTF-8; a Chinese Windows' console expects code page
    // 936 unless told. Restored on exit, for the commands run after us.
    if (isTerminal(stdout) || isTerminal(stderr)) {
        m_outputCodePage = GetConsoleOutputCP();
        SetConsoleOutputCP(CP_UTF8);
    }
    if (isTerminal(stdin)) {
        m_inputCodePage = GetConsoleCP();
        SetConsoleCP(CP_UTF8);
    }
}

ConsoleSession::~ConsoleSession()
{
    if (m_outputCodePage)
        SetConsoleOutputCP(m_outputCodePage);
    if (m_inputCodePage)
        SetConsoleCP(m_inputCodePage);
}

} // namespace platform
