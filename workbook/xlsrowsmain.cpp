// quvexa-xls-rows FILE.xls: reads an .xls with freexl for XlsWorkbook, and
// from its workbook stream what freexl leaves out (xlsbook.h),
// which starts it with a socket as standard input and output and reads its
// replies in the frames of xlsframes.h. freexl runs here, not in the program
// reading the list, because Debian's freexl 1.0.6 reads past a stack buffer
// on some damaged files: a fault ends this process, and the reader reports
// the file as damaged. Its CPU time and memory are limited (by itself on
// Linux, by the reader's job object on Windows), so a runaway freexl cannot
// take the machine either.
//
// quvexa-xls-rows --identify FILE: what freexl finds in an OLE file, and
// whether its workbook has a password, for identifyFile().
//
// Exit status: 0 when the commands end, 1 when the file cannot be read
// (after an Error frame), 2 on a wrong call or command.

#include "workbook/xlsbook.h"
#include "workbook/xlsframes.h"

#include "platform/helperprocess.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

using namespace workbook;
using xlsframes::FrameType;

namespace {

// Rows sent before the reader asks again; the automatic sheet choice reads
// 101 rows of each sheet, so one batch covers it.
constexpr std::uint32_t kBatchRows = 256;
constexpr std::size_t kBatchBytes = std::size_t(1) << 20;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Standard output through stdio, flushed at each reply, since the reader
// waits for it.
bool writeAll(std::string *out)
{
    if (std::fwrite(out->data(), 1, out->size(), stdout) != out->size() || std::fflush(stdout) != 0)
        return false;
    out->clear();
    return true;
}

// A command, or false at the end of the input.
bool readCommand(std::uint8_t *type, std::uint32_t *length, std::string *payload)
{
    char header[xlsframes::kHeaderBytes];
    if (std::fread(header, 1, sizeof header, stdin) != sizeof header)
        return false;
    xlsframes::decodeHeader(header, type, length);
    if (*length > 4)
        return false;
    payload->assign(*length, '\0');
    return std::fread(payload->data(), 1, *length, stdin) == *length;
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> arguments = platform::nativeArguments(argc, argv);
    const bool identify = arguments.size() == 3 && arguments[1] == "--identify";
    if (arguments.size() != 2 && !identify) {
        std::fprintf(stderr,
                     "usage: quvexa-xls-rows [--identify] FILE.xls\n"
                     "Reads the sheets of an .xls for Quvexa, in frames on standard output.\n");
        return 2;
    }
    // The sanitizers reserve terabytes of address space for their shadow.
    platform::limitOwnResources({xlsframes::kHelperCpuSeconds, kSanitized ? 0 : xlsframes::kHelperMemoryBytes});
    platform::binaryStandardStreams();

    std::string out;
    if (identify) {
        const char verdict = static_cast<char>(identifyXls(arguments[2].c_str()));
        xlsframes::appendFrame(&out, FrameType::Identity, std::string_view(&verdict, 1));
        return writeAll(&out) ? 0 : 1;
    }
    std::string error;
    XlsBook book;
    if (!book.open(arguments[1].c_str(), &error)) {
        xlsframes::appendFrame(&out, FrameType::Error, error);
        writeAll(&out);
        return 1;
    }
    for (const biff::SheetEntry &sheet : book.sheets()) {
        std::string payload(1,
                            static_cast<char>((sheet.hidden ? xlsframes::kSheetHidden : 0)
                                              | (sheet.worksheet ? 0 : xlsframes::kSheetNotWorksheet)));
        payload += sheet.name.substr(0, xlsframes::kMaxShortFrame - 1);
        xlsframes::appendFrame(&out, FrameType::SheetName, payload);
    }
    std::string count;
    xlsframes::appendU32(&count, static_cast<std::uint32_t>(book.sheets().size()));
    xlsframes::appendFrame(&out, FrameType::Opened, count);
    if (!writeAll(&out))
        return 0;

    bool selected = false;
    std::uint8_t type = 0;
    std::uint32_t length = 0;
    std::string payload;
    while (readCommand(&type, &length, &payload)) {
        if (type == static_cast<std::uint8_t>(FrameType::SelectSheet)) {
            xlsframes::PayloadReader in(payload);
            std::uint32_t index = 0;
            if (!in.u32(&index) || index >= book.sheets().size())
                return 2;
            selected = book.selectSheet(index, &error);
            if (selected) {
                std::string size;
                xlsframes::appendU32(&size, book.rows());
                xlsframes::appendU16(&size, book.columns());
                xlsframes::appendFrame(&out, FrameType::SheetSize, size);
            } else {
                xlsframes::appendFrame(&out, FrameType::Error, error);
            }
        } else if (type == static_cast<std::uint8_t>(FrameType::MoreRows) && selected) {
            std::uint32_t rows = 0;
            bool end = false;
            bool failed = false;
            while (rows < kBatchRows && out.size() < kBatchBytes) {
                const Row *row = book.next();
                if (!row) {
                    end = true;
                    break;
                }
                if (!xlsframes::appendRow(&out, *row)) {
                    out.clear();
                    xlsframes::appendFrame(&out, FrameType::Error,
                                           "row " + std::to_string(row->number) + ": holds more than 4 GiB of text");
                    failed = true;
                    break;
                }
                ++rows;
            }
            if (!failed)
                xlsframes::appendFrame(&out, end ? FrameType::SheetEnd : FrameType::BatchEnd, {});
        } else {
            return 2;
        }
        if (!writeAll(&out))
            return 0;
    }
    return 0;
}
