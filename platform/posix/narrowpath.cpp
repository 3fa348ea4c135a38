/*
 * Passes a path to a narrow-character library unchanged, since POSIX paths are bytes already.
 */
#include "platform/narrowpath.h"

namespace platform {

bool narrowPathForLegacyLibrary(const std::string &path, std::string *narrow, std::string *)
{
    *narrow = path;
    return true;
}

} // namespace platform
