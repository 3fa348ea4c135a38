#pragma once
// A helper program started for one job and talked to over one channel that
// is both its standard input and output; its standard error is thrown away,
// so that a fault there becomes the caller's message, not noise on the
// console. No shell is involved. The object ends the helper with itself, so
// no process (and on Linux no zombie) outlives it.
//
// Linux: posix_spawn, a socket pair, poll; the helper sets its own limits
// (helperprocess.h). Windows: CreateProcessW, a named pipe read with
// overlapped I/O, and a job object that holds the limits and kills the
// helper with the job. Paths and arguments are native strings (files.h):
// the file system's bytes on Linux, UTF-8 on Windows.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The directory of the running program, without a trailing separator.
std::string programDirectory();

// A program's file name as built on this system: name, or name.exe.
std::string executableName(std::string_view name);

// What a helper may use. On Linux the helper applies them to itself
// (limitOwnResources()); on Windows its parent puts it in a job with them.
// 0 is no limit.
struct HelperLimits {
    std::uint32_t cpuSeconds = 0;
    std::uint64_t memoryBytes = 0;
};

class ChildProcess {
public:
    ChildProcess();
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // Starts program with these arguments. False with *error, the reason
    // after the program's name ("quvexa-xls-rows: No such file or directory").
    bool start(const std::string &program, const std::vector<std::string> &arguments, const HelperLimits &limits,
               std::string *error);

    // Up to size bytes: their count, 0 at the end of its output (or on a
    // failure), -1 when it sent nothing for idleMilliseconds.
    std::ptrdiff_t read(char *data, std::size_t size, int idleMilliseconds);
    // False when the helper is gone.
    bool write(const char *data, std::size_t size);

    // Closes the channel and ends the helper: killed at once when kill,
    // else given graceMilliseconds to exit first. Says how it ended, for
    // "the reader " + it: empty for exit status 0 and when killed at once,
    // else "exited with status 3", "stopped on signal 11 (SIGSEGV)" or, on
    // Windows, "stopped on exception 0xC0000005 (STATUS_ACCESS_VIOLATION)".
    // Later calls give the same.
    std::string finish(bool kill, int graceMilliseconds);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace platform
