// A stand-in for quvexa-xls-rows that fails on purpose, for the reader's
// table of helper failures (tst_workbook_xlshelper.cpp, which points
// QUVEXA_XLS_ROWS here). FAKE_XLS_ROWS_MODE says how it fails; in every mode
// it answers --identify as a workbook.

#include "workbook/xlsframes.h"

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace workbook;
using xlsframes::FrameType;

namespace {

void send(const std::string &bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            std::_Exit(0);
        done += static_cast<std::size_t>(n);
    }
}

// The next command's type; exits at the end of the commands.
char command()
{
    char header[xlsframes::kHeaderBytes];
    std::size_t have = 0;
    while (have < sizeof header) {
        const ssize_t n = ::read(STDIN_FILENO, header + have, sizeof header - have);
        if (n <= 0)
            std::_Exit(0);
        have += static_cast<std::size_t>(n);
    }
    std::uint8_t type = 0;
    std::uint32_t length = 0;
    xlsframes::decodeHeader(header, &type, &length);
    char payload[4];
    if (length > sizeof payload || ::read(STDIN_FILENO, payload, length) != static_cast<ssize_t>(length))
        std::_Exit(2);
    return static_cast<char>(type);
}

std::string frame(FrameType type, std::string_view payload = {})
{
    std::string out;
    xlsframes::appendFrame(&out, type, payload);
    return out;
}

std::string row(std::uint32_t number)
{
    Row r;
    r.number = number;
    r.cells.resize(2);
    r.cells[0].kind = CellKind::Text;
    r.cells[0].text = "name";
    r.cells[1].kind = CellKind::Number;
    r.cells[1].number = number;
    r.cells[1].text = "7";
    std::string out;
    xlsframes::appendRow(&out, r);
    return out;
}

// A fault as freexl would make one; a sanitizer's own handler (ASan
// catches SIGSEGV and exits 1) is set aside, as it is not in the package.
[[noreturn]] void fault()
{
    std::signal(SIGSEGV, SIG_DFL);
    std::raise(SIGSEGV);
    std::_Exit(1);
}

std::string sheetSize()
{
    std::string size;
    xlsframes::appendU32(&size, 65536);
    xlsframes::appendU16(&size, 2);
    return frame(FrameType::SheetSize, size);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::string_view(argv[1]) == "--identify") {
        send(frame(FrameType::Identity, std::string(1, static_cast<char>(xlsframes::OleVerdict::Workbook))));
        return 0;
    }
    const char *env = std::getenv("FAKE_XLS_ROWS_MODE");
    const std::string mode = env ? env : "";
    if (mode == "signal-at-start") {
        fault();
    } else if (mode == "exit-at-start") {
        return 3;
    } else if (mode == "truncated") {
        // The sheet count's frame cut after its header.
        std::string count;
        xlsframes::appendU32(&count, 1);
        send(frame(FrameType::SheetName, std::string(1, '\0') + "名单") + frame(FrameType::Opened, count).substr(0, 6));
        return 0;
    } else if (mode == "empty-error") {
        send(frame(FrameType::Error));
        return 1;
    } else if (mode == "garbage") {
        send(std::string("\xff\x04\0\0\0not a frame at all, just bytes", 34));
        return 0;
    } else if (mode == "oversized") {
        // A sheet name of 1 GiB: refused by its header, never read.
        std::string header = frame(FrameType::SheetName).substr(0, 1);
        xlsframes::appendU32(&header, 1u << 30);
        send(header + "abc");
        command();
        return 0;
    } else if (mode == "cpu") {
        // The CPU limit the real helper sets on itself, at one second.
        const rlimit cpu{1, 2};
        setrlimit(RLIMIT_CPU, &cpu);
        volatile unsigned long spin = 0;
        for (;;)
            spin = static_cast<unsigned long>(spin) + 1;
    } else if (mode == "signal-mid-sheet" || mode == "rows-out-of-order" || mode == "many-rows") {
        // One sheet "名单" of 65,536 rows and two columns.
        std::string count;
        xlsframes::appendU32(&count, 1);
        send(frame(FrameType::SheetName, std::string(1, '\0') + "名单") + frame(FrameType::Opened, count));
        std::uint32_t next = 1;
        for (;;) {
            if (command() == static_cast<char>(FrameType::SelectSheet)) {
                send(sheetSize());
                next = 1;
            } else if (mode == "signal-mid-sheet") {
                send(row(1) + row(2) + row(3));
                fault();
            } else if (mode == "rows-out-of-order") {
                send(row(2) + row(1) + frame(FrameType::BatchEnd));
            } else {
                std::string batch;
                for (int i = 0; i < 256 && next <= 65536; ++i)
                    batch += row(next++);
                send(batch + frame(next > 65536 ? FrameType::SheetEnd : FrameType::BatchEnd));
            }
        }
    }
    return 2;
}
