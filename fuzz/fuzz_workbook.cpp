// libFuzzer target: any bytes as a workbook file, through what the list
// check will do with one: tell what the file is, open it (choosing the sheet
// by content, so every sheet is probed), read every row and touch every
// cell's text. .xlsx packages, web pages (libxml2's HTML parser) and Excel
// 2003 XML workbooks all take this path.
//
// The limits are smaller than the defaults so that a run spends its time on
// the parsers rather than on unpacking, and reaches the limit checks often.
//
// OLE compound files (.xls) are left out: the reader hands them to
// quvexa-xls-rows, a process of its own, where freexl runs (Debian's freexl
// 1.0.6 over-reads a stack buffer on .xls files changed in a few bytes). A
// fault there is an error message here, invisible to the fuzzer, and a
// process started per input would only slow the run. fuzz_xls_frames fuzzes
// this side of the helper: the reader of its answers; fuzz_xls_records the
// records the helper reads beside freexl.

#include "fuzz/fuzzinput.h"
#include "workbook/filekind.h"
#include "workbook/readlimits.h"
#include "workbook/workbookreader.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string g_path;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_path = fuzzinput::temporaryStem("workbook") + ".bin";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const uint8_t kOle[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (size >= sizeof kOle && std::memcmp(data, kOle, sizeof kOle) == 0)
        return -1; // not added to the corpus
    fuzzinput::writeFile(g_path, data, size);
    const QString path = QString::fromStdString(g_path);

    workbook::FileIdentity identity;
    QString error;
    if (!workbook::identifyFile(path, &identity, &error))
        std::abort(); // the file was just written: it must be readable
    if (identity.what.empty())
        std::abort();

    workbook::ReadLimits limits;
    limits.maxUnpackedBytes = 16u << 20;
    limits.ratioFloorBytes = 1u << 20;
    limits.maxSharedStringBytes = 4u << 20;
    limits.maxCellBytes = 64u << 10;
    limits.maxRowBytes = 1u << 20;
    workbook::WorkbookReader reader(limits);
    if (reader.open(path)) {
        std::uint32_t last = 0;
        std::size_t bytes = 0;
        while (const workbook::Row *row = reader.next()) {
            // Rows come in order, within the sheet's limits.
            if (row->number <= last || row->number > workbook::kMaxRows || row->cells.size() > workbook::kMaxColumns)
                std::abort();
            last = row->number;
            for (const workbook::Cell &cell : row->cells) {
                for (const char c : cell.text)
                    bytes += static_cast<unsigned char>(c);
            }
        }
        // Keeps the loop over the text from being optimised away.
        asm volatile("" : : "r"(bytes) : "memory");
    }
    if (reader.failed() && reader.errorString().isEmpty())
        std::abort();
    return 0;
}
