#pragma once
// What the fuzzers that read files share: a name for this process's
// temporary file, and the input written to it. Either failing leaves the
// fuzzer nothing to test, so it aborts.

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace fuzzinput {

// "<TMPDIR, else /tmp>/quvexa-fuzz-<name>-<pid>", to which a suffix is added.
inline std::string temporaryStem(std::string_view name)
{
    const char *tmp = std::getenv("TMPDIR");
    const std::string dir = tmp && *tmp ? tmp : "/tmp";
    return dir + "/quvexa-fuzz-" + std::string(name) + "-" + std::to_string(::getpid());
}

inline void writeFile(const std::string &path, const std::uint8_t *data, std::size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        std::abort();
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0)
            std::abort();
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    ::close(fd);
}

} // namespace fuzzinput
