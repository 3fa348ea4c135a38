#pragma once
// The frames between quvexa-xls-rows, which reads an .xls with freexl in a
// process of its own, and XlsWorkbook, which reads its replies. A frame is a
// type byte, the payload's length (4 bytes) and the payload; every number is
// little-endian, every text is UTF-8 with its length before it.
//
// The reader sends the commands SelectSheet (sheet index, u32) and MoreRows
// (no payload). The helper replies:
//   with --identify  Identity (u8, OleVerdict) and nothing more
//   when started   SheetName (flags u8, then the name) for each sheet, then
//                  Opened (their count, u32); or Error
//   SelectSheet    SheetSize (rows u32, columns u16); or Error
//   MoreRows       RowData for up to a batch of rows, then BatchEnd, or
//                  SheetEnd after the sheet's last row; or Error
// Error holds the message. RowData holds the row number (u32, 1-based), the
// count of cells with a value (u16), and for each of them its column (u16,
// 0-based, increasing), kind (u8, CellKind, with kFormulaBit for a
// formula's cached result), number (f64), text length (u32) and text.

#include "workbook/cell.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace workbook::xlsframes {

enum class FrameType : std::uint8_t {
    SelectSheet = 'S',
    MoreRows = 'M',
    SheetName = 'N',
    Opened = 'O',
    SheetSize = 'H',
    RowData = 'R',
    BatchEnd = 'E',
    SheetEnd = 'Z',
    Error = 'X',
    Identity = 'I',
};

// What freexl finds in an OLE compound file.
enum class OleVerdict : std::uint8_t {
    Workbook = 'W',   // a workbook stream freexl reads, or one it finds damaged
    NoWorkbook = 'N', // a sound container without a workbook stream
    Damaged = 'D',    // a damaged or truncated container
    Encrypted = 'P',  // a workbook stream with a password (FILEPASS)
};

// The flags of a SheetName frame.
constexpr std::uint8_t kSheetHidden = 1;       // hidden or very hidden
constexpr std::uint8_t kSheetNotWorksheet = 2; // a chart, macro or module sheet
constexpr std::uint8_t kFormulaBit = 0x80;

// What the helper may use, set by itself on Linux and by the reader's job
// object on Windows. A dense sheet of 65,536 x 256 cells takes freexl
// seconds and some hundred MiB; these are far above that and far below a
// machine's.
constexpr std::uint32_t kHelperCpuSeconds = 60;
constexpr std::uint64_t kHelperMemoryBytes = std::uint64_t(2) << 30;

constexpr std::size_t kHeaderBytes = 5;
constexpr std::size_t kRowHeaderBytes = 6;
constexpr std::size_t kCellHeaderBytes = 15;
// An .xls sheet holds at most 65,536 rows of 256 columns.
constexpr std::uint32_t kMaxXlsRows = 65536;
constexpr std::uint32_t kMaxXlsColumns = 256;
// Every frame but RowData is short: a sheet name, a message.
constexpr std::uint32_t kMaxShortFrame = 64u << 10;

void appendFrame(std::string *out, FrameType type, std::string_view payload);
void appendU16(std::string *out, std::uint16_t value);
void appendU32(std::string *out, std::uint32_t value);

// The RowData frame of row (only its cells with a value) appended to out.
// False when the row does not fit a frame (over 4 GiB).
bool appendRow(std::string *out, const Row &row);

// Reads the fields of a payload in order; each read fails past its end.
class PayloadReader {
public:
    explicit PayloadReader(std::string_view payload) : m_data(payload) {}
    bool u8(std::uint8_t *value);
    bool u16(std::uint16_t *value);
    bool u32(std::uint32_t *value);
    bool f64(double *value);
    bool bytes(std::size_t size, std::string_view *value);
    bool atEnd() const { return m_pos == m_data.size(); }

private:
    std::string_view m_data;
    std::size_t m_pos = 0;
};

// The header of a frame from its first kHeaderBytes bytes.
void decodeHeader(const char *header, std::uint8_t *type, std::uint32_t *length);

// A RowData payload into *row (its cells' text points into payload) and
// the bytes of text it holds. False with *why when it is malformed: a cell
// count of 0 or over kMaxXlsColumns, columns not increasing or not below
// columns, a kind other than Text, Number, Date, Boolean or Error, a length
// past the payload, or bytes left over.
bool decodeRow(std::string_view payload, std::uint32_t columns, Row *row, std::uint64_t *textBytes, std::string *why);

} // namespace workbook::xlsframes
