#include "platform/helperprocess.h"

#include <sys/resource.h>

namespace platform {

std::vector<std::string> nativeArguments(int argc, char **argv) { return {argv, argv + argc}; }

void binaryStandardStreams() {}

void limitOwnResources(const HelperLimits &limits)
{
    // SIGXCPU at the soft limit, SIGKILL a second later.
    if (limits.cpuSeconds) {
        const rlimit cpu{limits.cpuSeconds, limits.cpuSeconds + 1};
        setrlimit(RLIMIT_CPU, &cpu);
    }
    // A crash leaves no core file behind, and a helper writes no files.
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    setrlimit(RLIMIT_FSIZE, &none);
    if (limits.memoryBytes) {
        const rlimit space{limits.memoryBytes, limits.memoryBytes};
        setrlimit(RLIMIT_AS, &space);
    }
}

} // namespace platform
