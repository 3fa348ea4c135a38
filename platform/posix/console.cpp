#include "platform/console.h"

#include <unistd.h>

namespace platform {

bool isTerminal(std::FILE *stream) { return ::isatty(::fileno(stream)) == 1; }

// Bytes pass as they are and terminals take UTF-8 already.
ConsoleSession::ConsoleSession() = default;
ConsoleSession::~ConsoleSession() = default;

} // namespace platform
