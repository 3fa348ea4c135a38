#pragma once
// Limits that keep a hostile workbook from taking unbounded time or memory.
// Every one of them, when crossed, stops the reading with an error naming
// the limit; none truncates silently. The defaults are far above what
// Excel, WPS or LibreOffice write for a sheet of 1,048,576 rows.

#include <cstdint>

namespace workbook {

struct ReadLimits {
    // Bytes unpacked from the zip container in all, over every part read
    // (a zip bomb is refused once it crosses this, whatever its headers say).
    std::uint64_t maxUnpackedBytes = std::uint64_t(4) << 30;
    // A part that has unpacked more than ratioFloorBytes must stay within
    // maxRatio times its packed size. Deflate's own ceiling is about 1030:1;
    // sheets as spreadsheets write them stay below 30:1.
    std::uint64_t ratioFloorBytes = std::uint64_t(64) << 20;
    std::uint32_t maxRatio = 200;
    // Every part other than the sheets and the shared strings (relations,
    // the workbook part, styles) is small.
    std::uint64_t maxStructurePartBytes = std::uint64_t(32) << 20;
    // The shared-string table is held in memory whole, as it must be.
    std::uint32_t maxSharedStrings = 16u << 20;
    std::uint64_t maxSharedStringBytes = std::uint64_t(256) << 20;
    // One cell's text (Excel allows 32,767 characters, under 100 KiB in
    // UTF-8), and all the text of one row (shared strings included).
    std::uint32_t maxCellBytes = 1u << 20;
    std::uint32_t maxRowBytes = 16u << 20;
    // All the text given for one sheet. A cell that names a shared string
    // gives its whole text, so a small sheet could otherwise hand out the
    // longest shared string millions of times.
    std::uint64_t maxSheetTextBytes = std::uint64_t(4) << 30;
    // Cells given for one sheet, counting the empty ones that fill the gaps
    // up to each row's last value: one value in column XFD makes a row of
    // 16,384 cells from 30 bytes of XML. 268 million is 1,048,576 rows of
    // 256 columns.
    std::uint64_t maxSheetCells = std::uint64_t(1) << 28;
    // Cell formats in styles.xml (Excel allows 64,000) and sheets in a workbook.
    std::uint32_t maxCellFormats = 1u << 20;
    std::uint32_t maxSheets = 1u << 16;
    // Elements open at once in any XML part, a web page or an XML workbook:
    // a cell's text sits some ten deep, a web page's layout a few dozen; a
    // file that nests thousands is built to exhaust the parser's stack or
    // its memory.
    std::uint32_t maxMarkupDepth = 256;
};

// A sheet's limits, as in Excel: columns A to XFD, rows 1 to 1,048,576.
constexpr std::uint32_t kMaxColumns = 16384;
constexpr std::uint32_t kMaxRows = 1048576;

} // namespace workbook
