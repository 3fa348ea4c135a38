#pragma once
// The helper's own side of childprocess.h: its arguments, its standard
// streams and its limits. No Qt here: the helper links none.

#include "platform/childprocess.h"

#include <string>
#include <vector>

namespace platform {

// The program's arguments as native strings: argv as it is on Linux; on
// Windows the UTF-16 command line as UTF-8, since argv is in the ANSI code
// page there and loses a Chinese file name.
std::vector<std::string> nativeArguments(int argc, char **argv);

// Standard input and output carry bytes as they are (Windows would add CR
// before LF and stop at ^Z).
void binaryStandardStreams();

// The limits applied to this process (setrlimit, and no core file and no
// file written). Nothing on Windows, where the parent's job holds them.
void limitOwnResources(const HelperLimits &limits);

} // namespace platform
