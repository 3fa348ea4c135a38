#pragma once
// Checks the rows of one chunk of UTF-8 input: finds the number's field in
// each row, runs the deep check (and, for the rows that need it, finds the
// document), counts the verdicts and types and (unless only counts are
// wanted) writes each row unchanged with the appended columns. A chunk
// starts and ends at row boundaries, so chunks are checked independently.

#include "identity/deepcheck.h"
#include "identity/documents.h"
#include "listcheck/listlayout.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace listcheck {

class RegionNames;

// The verdicts counted: Verdict's, then the ones the documents add
// (DocVerdict without None), in that order.
constexpr int kCountedVerdicts = identity::kVerdictCount + identity::kDocVerdictCount - 1;

// The word of a counted verdict, by its place in ChunkResult::counts.
std::string_view countedVerdictWord(int index, bool english);

enum class RowProblem : std::uint8_t { UnterminatedQuote, Undecodable, MissingColumn, LongRow };

struct CheckContext {
    ListLayout layout;
    std::uint32_t today = 0; // yyyymmdd
    const RegionNames *regions = nullptr;
    bool english = false;
    bool write = true; // false: counts only
    // The field scan eight bytes at a time even where the sixteen-byte
    // (SSE2) one is built, so the two can be compared on one machine.
    bool scalarScan = false;
};

struct ChunkResult {
    std::string out; // UTF-8 rows, kept between chunks for its capacity
    qint64 rows = 0;
    qint64 lines = 0; // line ends in the chunk
    std::array<qint64, kCountedVerdicts> counts{};
    std::array<qint64, identity::kDocTypeCount> types{}; // by identity::DocType
    struct Problem {
        qint64 line; // 1-based, within the chunk
        RowProblem problem;
    };
    std::vector<Problem> problems;

    void reset();
};

// Checks the rows of data (size bytes, starting at a row boundary) into
// *result. scratch is working space for a quoted field that must be
// unescaped, kept by the caller.
void checkChunk(const char *data, std::size_t size, const CheckContext &context, ChunkResult *result,
                std::string &scratch);

// The names of the appended columns, in order (the verdict is the second).
std::span<const char *const> appendedColumnNames(bool english);
constexpr int kVerdictColumn = 1;

// The header row as written: row (UTF-8, without its line end) as it
// stands, quoted as one field for plain lines, then the appended column
// names and the line end.
QByteArray annotatedHeader(QByteArray row, const CheckContext &context);

// The notes column of a row longer than the limit, in the run's language.
std::string_view longRowNote(bool english);

// Short text of a problem, in the run's language.
QString describeProblem(RowProblem problem, bool english);

} // namespace listcheck
