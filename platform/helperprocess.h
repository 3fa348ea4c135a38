#pragma once
// The helper's own side of childprocess.h: its arguments, its standard
// streams, its limits, and the names it gives libraries that know only
// narrow paths. No Qt here: the helper links none.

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

// A name for a library that opens files with fopen(): the path itself on
// Linux. On Windows, where fopen() reads the ANSI code page, the path in it
// when it converts without loss, else the file's 8.3 short name; false with
// *why when there is neither.
bool narrowPathForLegacyLibrary(const std::string &path, std::string *narrow, std::string *why);

} // namespace platform
