#pragma once
// Checks the rows of one chunk of UTF-8 input: finds the number's field in
// each row, runs the deep check (and, for the rows that need it, finds the
// document), counts the verdicts and types and (unless only counts are
// wanted) writes each row with the appended columns: its own fields as
// they stand (the header's number of them, shorter rows padded), the
// appended columns, then any fields past the header's. A chunk
// starts and ends at row boundaries, so chunks are checked independently.

#include "identity/deepcheck.h"
#include "identity/documents.h"
#include "identity/outcome.h"
#include "identity/words.h"
#include "listcheck/input/listlayout.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace listcheck {

class RegionNames;

enum class RowProblem : std::uint8_t { UnterminatedQuote, Undecodable, MissingColumn, LongRow, ExtraFields, NulByte };

struct CheckContext {
    ListLayout layout;
    std::uint32_t today = 0; // yyyymmdd
    const RegionNames *regions = nullptr;
    identity::Language language = identity::Language::Chinese;
    bool write = true; // false: counts only
    // The field scan eight bytes at a time even where the sixteen-byte
    // (SSE2) one is built, so the two can be compared on one machine.
    bool scalarScan = false;
    // The rows are a sheet's, each ending at its last cell that shows
    // anything (WorkbookInput): a shorter row lacks no column, its cells
    // past its end are empty.
    bool sheetRows = false;
    // The row's own columns held against the number (-1: none), the day of
    // the age column (yyyymmdd; 0: no ages), and whether each row gets a
    // RowMark for the collector (duplicates, or only the rows of concern).
    int sexColumn = -1;
    int birthColumn = -1;
    std::uint32_t ageOn = 0;
    bool rowMarks = false;
    bool duplicates = false; // RowMark::key filled
};

// What the collector needs of a written row: where it lies in out, where
// its 重复 field goes, its duplicate key (0: none) and whether it needs
// attention without counting duplicates.
struct RowMark {
    std::uint64_t key = 0;
    std::uint32_t start = 0;  // offset of the row in out
    std::uint32_t splice = 0; // offset of the empty 重复 field's place
    std::uint32_t line = 0;   // 1-based, within the chunk
    bool attention = false;   // its outcome needs attention (identity::needsAttention), or it was not checked
    bool flagged = false;     // attention, or its own columns disagree with the number
};

struct ChunkResult {
    std::string out; // UTF-8 rows, kept between chunks for its capacity
    qint64 rows = 0;
    qint64 lines = 0;                                     // line ends in the chunk
    std::array<qint64, identity::kOutcomeCount> counts{}; // by identity::Outcome
    std::array<qint64, identity::kDocTypeCount> types{};  // by identity::DocType
    struct Problem {
        qint64 line; // 1-based, within the chunk
        RowProblem problem;
    };
    std::vector<Problem> problems;
    std::vector<RowMark> marks; // when CheckContext::rowMarks
    qint64 crossMismatches = 0; // rows whose own columns disagree with the number
    qint64 unreadableValues = 0;
    // Counting only, when the worker looked its rows up itself: rows that
    // repeat a person, and persons seen for the second time.
    qint64 duplicateRows = 0;
    qint64 repeatedPersons = 0;
    qint64 totalRows = 0; // rows a cell names a total (合计), not checked nor counted by verdict

    void reset();
};

// Checks the rows of data (size bytes, starting at a row boundary) into
// *result. scratch is working space for a quoted field that must be
// unescaped, kept by the caller.
void checkChunk(const char *data, std::size_t size, const CheckContext &context, ChunkResult *result,
                std::string &scratch);

// The header row as written: row (UTF-8, without its line end) as it
// stands, quoted as one field for plain lines, then the appended column
// names (columns.h) and the line end.
QByteArray annotatedHeader(QByteArray row, const CheckContext &context);

// A row above the header (a title, a unit, a group row) as it is, with
// its line end and nothing appended: a plain line quoted as a CSV field.
QByteArray titleRecord(QByteArray row, const CheckContext &context);

// Short text of a problem, in language.
QString describeProblem(RowProblem problem, identity::Language language);

} // namespace listcheck
