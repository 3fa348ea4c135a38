#pragma once
// The console a command-line program writes to.

#include <cstdio>

namespace platform {

// stream goes to a terminal (a console window on Windows).
bool isTerminal(std::FILE *stream);

// For the life of the object: standard input and output carry bytes as they
// are (no CR added before LF on Windows), and a console shows the UTF-8 the
// program writes (Windows' console code page is set to UTF-8 and restored).
class ConsoleSession {
public:
    ConsoleSession();
    ~ConsoleSession();
    ConsoleSession(const ConsoleSession &) = delete;
    ConsoleSession &operator=(const ConsoleSession &) = delete;

private:
    unsigned m_outputCodePage = 0;
    unsigned m_inputCodePage = 0;
};

} // namespace platform
