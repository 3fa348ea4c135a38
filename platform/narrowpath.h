#pragma once
// Names for libraries that open files with fopen() (freexl, libxlsxwriter's
// mingw build). No Qt here: the helper links none.

#include <string>

namespace platform {

// A name fopen() opens: the path itself on Linux. On Windows, where fopen()
// reads the ANSI code page, the path in it when it converts without loss,
// else the file's 8.3 short name; false with *why when there is neither.
bool narrowPathForLegacyLibrary(const std::string &path, std::string *narrow, std::string *why);

} // namespace platform
