#pragma once
// quvexa-xls-rows started for one .xls as a platform::ChildProcess (no
// shell, one channel for its standard input and output, its standard error
// thrown away). The destructor kills it, so no process outlives the reader.

#include "platform/childprocess.h"

#include <cstddef>
#include <string>
#include <vector>

namespace workbook {

// Where quvexa-xls-rows is: beside the running program, else (for the
// library's users) where the package installs it, or the program
// QUVEXA_XLS_ROWS names (the tests use it to start a helper that fails on
// purpose).
std::string xlsRowsProgram();

// What the reader reads the helper's replies from and sends its commands
// to; the fuzzer gives it bytes from memory instead of a process.
class RowsChannel {
public:
    virtual ~RowsChannel() = default;
    // Up to size bytes: their count, 0 at the end of the replies, or -1 with
    // *why (the helper gave no answer in time).
    virtual std::ptrdiff_t read(char *data, std::size_t size, std::string *why) = 0;
    // False when the helper is gone.
    virtual bool write(const char *data, std::size_t size) = 0;
    // Ends the helper (killed when kill, else given a moment to exit) and
    // says how it ended: empty for exit status 0, else "the reader stopped
    // on signal 11 (SIGSEGV)" or "the reader exited with status 3".
    virtual std::string finish(bool kill) = 0;
};

// What an OLE file holds, asked of quvexa-xls-rows --identify (freexl
// looks at the container there too). A helper that fails counts as
// Workbook: the reader then starts it again and reports the failure.
char identifyOleFile(const std::string &path);

class XlsRowsProcess final : public RowsChannel {
public:
    XlsRowsProcess() = default;
    XlsRowsProcess(const XlsRowsProcess &) = delete;
    XlsRowsProcess &operator=(const XlsRowsProcess &) = delete;

    // Starts program with these arguments (the file's path last). False
    // with *error.
    bool start(const std::string &program, const std::vector<std::string> &arguments, std::string *error);

    std::ptrdiff_t read(char *data, std::size_t size, std::string *why) override;
    bool write(const char *data, std::size_t size) override;
    std::string finish(bool kill) override;

private:
    platform::ChildProcess m_child;
};

} // namespace workbook
