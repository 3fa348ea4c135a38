#pragma once
// The records of an .xls workbook stream that freexl leaves out, read in
// quvexa-xls-rows beside it: each sheet's visibility and kind (BOUNDSHEET),
// a password (FILEPASS), and the cached results of formula cells (FORMULA,
// and the STRING that follows a text result), with the formats that tell a
// date (XF, FORMAT) and the date system (DATEMODE). BIFF5 and BIFF8, the
// versions an OLE compound file holds. A record cut short or one that
// contradicts the stream is refused with a reason: the file is damaged.

#include "workbook/cell.h"
#include "workbook/readlimits.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace workbook::biff {

// The workbook stream, read at offsets: from the compound file
// (olestream.h) in the helper, or from memory in the fuzzer.
class Stream {
public:
    virtual ~Stream() = default;
    virtual std::uint64_t size() const = 0;
    // False when the bytes are not all there.
    virtual bool read(std::uint64_t offset, std::size_t size, unsigned char *out) = 0;
};

struct SheetEntry {
    std::string name;         // UTF-8
    std::uint32_t offset = 0; // of the sheet's BOF record in the stream
    bool hidden = false;      // hidden or very hidden
    bool worksheet = true;    // false for a chart, macro or module sheet
};

struct Globals {
    int version = 8; // 5 or 8
    bool encrypted = false;
    bool date1904 = false;
    std::uint16_t codepage = 1252; // BIFF5's text; BIFF8's is UTF-16
    std::vector<SheetEntry> sheets;
    std::vector<bool> dateFormats; // per XF index: its number format shows a date
};

// The workbook globals, from the stream's start to their EOF. A FILEPASS
// ends the reading there (what follows is encrypted): encrypted is set, and
// the sheets are not read.
bool readGlobals(Stream &stream, const ReadLimits &limits, Globals *globals, std::string *why);

struct FormulaCell {
    std::uint16_t row = 0; // 0-based
    std::uint16_t column = 0;
    CellKind kind = CellKind::Empty; // Number, Date, Text, Boolean or Error
    double number = 0;               // as in Cell: a Date's serial day in the 1900 system
    std::uint32_t textOffset = 0;    // into FormulaResults::text
    std::uint32_t textLength = 0;
};

// A sheet's formula results, by row and then column, one a cell; each
// cell's text as Cell gives it.
struct FormulaResults {
    std::vector<FormulaCell> cells;
    std::string text;
};

// The formula results of sheet (an index into globals.sheets).
bool readFormulas(Stream &stream, const Globals &globals, std::size_t sheet, const ReadLimits &limits,
                  FormulaResults *results, std::string *why);

} // namespace workbook::biff
