#include "listcheck/check/chunkchecker.h"

#include "listcheck/check/cellreading.h"
#include "listcheck/check/cellvalues.h"
#include "listcheck/check/columns.h"
#include "listcheck/check/crosscheck.h"
#include "listcheck/check/duplicates.h"
#include "listcheck/check/regionnames.h"
#include "listcheck/check/rowcolumns.h"
#include "listcheck/input/csvfields.h"
#include "listcheck/input/encoding.h"
#include "listcheck/input/fieldscanner.h"
#include "text/findbyte.h"
#include "text/utf8.h"

#include <cstring>
#include <string>
#include <string_view>

namespace listcheck {

using identity::DeepResult;
using identity::DocType;
using identity::DocumentResult;
using identity::Verdict;

void ChunkResult::reset()
{
    out.clear();
    rows = 0;
    lines = 0;
    counts.fill(0);
    types.fill(0);
    problems.clear();
    marks.clear();
    crossMismatches = 0;
    unreadableValues = 0;
    duplicateRows = 0;
    repeatedPersons = 0;
    totalRows = 0;
}

namespace {

// What the rare rows are read with besides the row: the document found, the
// number without its blanks, and working space of their own (the row's
// number may lie in the caller's).
struct RareRow {
    DocumentResult document;
    std::string compact;
    std::string scratch;
};

// Whether any cell of the row at p (in a chunk that ends at end) is a total
// row's label (合计, 总计, 小计). A rare row is read again with a scanner of
// its own, so that nothing of the row loop's leaves it.
bool holdsTotalLabel(char delimiter, const char *p, const char *end, std::string &scratch)
{
    bool found = false;
    CsvScanner(delimiter).readRow(p, end, [&](int, const CsvField &f) {
        if (!found && isTotalLabel(f.text(scratch)))
            found = true;
    });
    return found;
}

// What reading a rare row found. Returned, and the flags taken, by value:
// the row loop keeps them in registers.
struct RareReading {
    const DocumentResult *document; // null when none was looked for
    RowFlags flags;                 // the row's, with what was found
};

// A row deepCheck alone does not decide, or a blank one: read again and
// counted out of line, so the row loop stays as small as it was. The number
// inside ="…" is what is checked; a row with no number that a cell names a
// total is left unchecked and counted apart; a document is found for the
// texts that may be one; and a number written with blanks inside, and not
// valid for them, is tried without them for the note.
[[gnu::noinline]] RareReading readRareRow(const char *p, const char *end, std::string_view id, DeepResult &r,
                                          RowFlags flags, const CheckContext &cx, ChunkResult *result, RareRow &rare)
{
    // A sheet's row ends at its last cell that shows anything: the number's
    // cell past it is empty, not missing (such a row's number is blank, so
    // it is always read here).
    if (cx.sheetRows)
        flags.bits &= static_cast<std::uint16_t>(~RowFlags::MissingColumn);
    if (readTextFormula(id, r, cx.today, cx.regions))
        flags.bits |= RowFlags::TextFormula;
    const bool noNumber = r.verdict == Verdict::Blank
        || ((r.verdict == Verdict::BadLength || r.verdict == Verdict::BadCharacter) && !holdsDigit(id));
    if (noNumber && holdsTotalLabel(cx.layout.delimiter, p, end, rare.scratch)) {
        // A short total row lacks no column: its cells are where they are.
        flags.bits = static_cast<std::uint16_t>((flags.bits & ~RowFlags::MissingColumn) | RowFlags::Total);
        ++result->totalRows;
        return {nullptr, flags};
    }
    const DocumentResult *document =
        findDocument(id, r, cx.today, cx.regions, &rare.document) ? &rare.document : nullptr;
    const identity::Outcome outcome = document ? identity::outcomeOf(*document) : identity::outcomeOf(r.verdict);
    const DocType type = document ? document->type : identity::plainDocType(r);
    ++result->counts[static_cast<std::size_t>(outcome)];
    ++result->types[static_cast<std::size_t>(type)];
    if (validWithoutBlanks(id, r, outcome, cx.today, cx.regions, &rare.compact))
        flags.bits |= RowFlags::WithoutBlanks;
    return {document, flags};
}

// Counts the row's verdict and type. Returns the document found, or null
// for a row deepCheck alone decides (the common case, three compares).
[[gnu::always_inline]] inline const DocumentResult *countRow(const char *p, const char *end, std::string_view id,
                                                             DeepResult &r, RowFlags &flags, const CheckContext &cx,
                                                             ChunkResult *result, RareRow &rare)
{
    if (!identity::needsDocumentCheck(r) && r.verdict != Verdict::Blank) [[likely]] {
        ++result->counts[static_cast<std::size_t>(identity::outcomeOf(r.verdict))];
        ++result->types[static_cast<std::size_t>(identity::plainDocType(r))];
        return nullptr;
    }
    const RareReading reading = readRareRow(p, end, id, r, flags, cx, result, rare);
    flags = reading.flags;
    return reading.document;
}

// The problems of a row that has any, in the order its notes give them.
[[gnu::noinline]] void reportRow(qint64 line, RowFlags flags, ChunkResult *result)
{
    if (flags.has(RowFlags::Unterminated))
        result->problems.push_back({line, RowProblem::UnterminatedQuote});
    if (flags.has(RowFlags::Undecodable))
        result->problems.push_back({line, RowProblem::Undecodable});
    if (flags.has(RowFlags::MissingColumn))
        result->problems.push_back({line, RowProblem::MissingColumn});
    if (flags.has(RowFlags::Nul))
        result->problems.push_back({line, RowProblem::NulByte});
    if (flags.has(RowFlags::ExtraFields))
        result->problems.push_back({line, RowProblem::ExtraFields});
}

[[gnu::noinline]] void writeDocumentColumns(const RowContext &c) { writeColumns(c); }

// The common case, a row deepCheck alone decided, inlined; the others out of
// line.
[[gnu::always_inline]] inline void appendColumns(const RowContext &c)
{
    if (!c.d) [[likely]]
        writeColumns(c);
    else
        writeDocumentColumns(c);
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

// s with each NUL byte (nul) and each byte that is not UTF-8 (undecodable)
// as U+FFFD: what a CSV reader and a spreadsheet can take.
void appendReadable(std::string &out, std::string_view s, bool undecodable, bool nul)
{
    for (;;) {
        const std::size_t zero = nul ? s.find('\0') : std::string_view::npos;
        const std::string_view part = s.substr(0, zero);
        if (undecodable)
            text::appendValidUtf8(out, part);
        else
            out.append(part);
        if (zero == std::string_view::npos)
            return;
        out.append(kReplacement);
        s.remove_prefix(zero + 1);
    }
}

// Part of a row that cannot be written as it stands: NUL bytes and bytes
// that are not UTF-8 become U+FFFD, and a stray quote (stray, when it lies
// in text) starts a field quoted to the end of the part, so that any CSV
// reader reads the output with one record per row and the row's text in it.
void appendRowPart(std::string &out, std::string_view text, const char *stray, RowFlags flags, char delimiter,
                   char outDelimiter)
{
    std::ptrdiff_t at = stray && stray >= text.data() && stray < text.data() + text.size() ? stray - text.data() : -1;
    const bool undecodable = flags.has(RowFlags::Undecodable);
    const bool nul = flags.has(RowFlags::Nul);
    std::string readable;
    if (undecodable || nul) {
        appendReadable(readable, text, undecodable, nul);
        if (at >= 0) {
            std::string before;
            appendReadable(before, text.substr(0, static_cast<std::size_t>(at)), undecodable, nul);
            at = static_cast<std::ptrdiff_t>(before.size());
        }
        text = readable;
    }
    if (!delimiter) {
        appendField(out, text, outDelimiter);
        return;
    }
    if (at < 0) {
        out.append(text);
        return;
    }
    out.append(text.substr(0, static_cast<std::size_t>(at)));
    out += '"';
    for (char c : text.substr(static_cast<std::size_t>(at))) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

// A row's values the check reads: the number's field as its text, the row's
// own sex and birth date as they stand (a quote is in none of them).
struct RowValues {
    std::string_view id, sex, birth;
};

// What every row of a chunk is written with.
struct RowOutput {
    char delimiter;    // the input's, 0 for plain lines
    char outDelimiter; // ',' for plain lines
    int columns;       // the first row's fields, to pad shorter rows
    std::string_view lineEnd;
};

// The fields of a row wider than the header: where the first past the
// header's begins (its leading delimiter just before it), and whether any of
// them holds something (ExtraFields: the row is reported). Read again, out
// of line: most rows are as wide as their header.
struct Surplus {
    const char *begin;
    RowFlags flags; // the row's, with Wide and (when they hold something) ExtraFields
};
[[gnu::noinline]] Surplus findSurplus(char delimiter, const char *p, const char *end, int columns, RowFlags flags)
{
    const char *begin = nullptr;
    bool filled = false;
    CsvScanner(delimiter).readRow(p, end, [&](int field, const CsvField &f) {
        if (field == columns)
            begin = f.begin;
        if (field >= columns && (!f.content().empty() || !f.after().empty()))
            filled = true;
    });
    flags.bits |= RowFlags::Wide;
    if (filled)
        flags.bits |= RowFlags::ExtraFields;
    return {begin, flags};
}

// The row's own text, the part of it under the header's columns: as it
// stands, or (rare) made readable. Values, not the row and its flags, are
// passed out of line, so that those stay in registers in the row loop.
[[gnu::noinline]] void appendRareText(std::string &out, std::string_view text, const char *surplus, const char *stray,
                                      RowFlags flags, char delimiter, char outDelimiter)
{
    if (surplus)
        text = text.substr(0, static_cast<std::size_t>(surplus - 1 - text.data()));
    if (flags.has(RowFlags::Undecodable | RowFlags::Unterminated | RowFlags::Nul))
        appendRowPart(out, text, stray, flags, delimiter, outDelimiter);
    else
        out.append(text);
}

// The fields past the header's, after the appended columns.
[[gnu::noinline]] void appendSurplus(std::string &out, std::string_view text, const char *surplus, const char *stray,
                                     RowFlags flags, char delimiter, char outDelimiter)
{
    out += outDelimiter;
    appendRowPart(out, text.substr(static_cast<std::size_t>(surplus - text.data())), stray, flags, delimiter,
                  outDelimiter);
}

// The meaning of one row read: the deep check, the counts and problems, the
// row's mark and (unless only counting) the row written with its appended
// columns. text is the row without its line end, line its first line,
// surplus its first field past the header's (or null).
[[gnu::always_inline]] inline void checkRow(std::string_view text, const CsvRow &row, RowFlags flags,
                                            const char *surplus, const RowValues &values, qint64 line, const char *end,
                                            const CheckContext &cx, const identity::Words &words, const RowOutput &o,
                                            ChunkResult *result, RareRow &rare, std::string &crossText)
{
    DeepResult r = identity::deepCheck(values.id, cx.today, cx.regions);
    const DocumentResult *const doc = countRow(text.data(), end, values.id, r, flags, cx, result, rare);
    ++result->rows;
    if (flags.any()) [[unlikely]]
        reportRow(line, flags, result);
    const bool total = flags.has(RowFlags::Total);

    RowMark mark;
    mark.line = static_cast<std::uint32_t>(line);
    mark.attention =
        !total && identity::needsAttention(doc ? identity::outcomeOf(*doc) : identity::outcomeOf(r.verdict));
    mark.flagged = mark.attention;
    if (cx.duplicates && r.hasNumber)
        mark.key = duplicateKey(r.number);
    std::string &out = result->out;
    if (cx.write) {
        mark.start = static_cast<std::uint32_t>(out.size());
        if (!flags.has(RowFlags::RareText)) [[likely]] {
            if (o.delimiter)
                out.append(text);
            else
                appendField(out, text, o.outDelimiter);
        } else {
            appendRareText(out, text, surplus, row.strayQuote, flags, o.delimiter, o.outDelimiter);
        }
        for (int f = row.fields; f < o.columns; ++f)
            out += o.outDelimiter;
        RowWriter tail;
        const RowContext c{out,        tail,         r,         doc,          flags, cx,    words, o.outDelimiter,
                           values.sex, values.birth, crossText, rare.compact, &mark, result};
        if (!total) [[likely]]
            appendColumns(c);
        else
            writeTotalColumns(c);
        if (surplus) [[unlikely]] {
            tail.flushTo(out);
            appendSurplus(out, text, surplus, row.strayQuote, flags, o.delimiter, o.outDelimiter);
        }
        tail.make(out, o.lineEnd.size());
        tail.put(o.lineEnd);
        tail.flushTo(out);
    } else if ((cx.sexColumn >= 0 || cx.birthColumn >= 0) && !total) {
        // Counts only: the cross-check's counts still.
        crossText.clear();
        const CrossOutcome cross = appendCrossCheck(crossText, values.sex, values.birth, r, cx.language);
        result->unreadableValues += cross.unreadable;
        result->crossMismatches += cross.mismatch ? 1 : 0;
    }
    if (cx.rowMarks)
        result->marks.push_back(mark);
}

// The rows of a chunk: each row's fields read, then what the row means.
// kWide: the sixteen-byte field scan (see CsvScanner::readRow). kNul: the
// chunk holds a NUL byte somewhere, so each row is looked at for one. One
// form is chosen per chunk, so the row loop carries no test of its own.
template <bool kWide, bool kNul>
void checkRows(const char *data, std::size_t size, const CheckContext &cx, ChunkResult *result, std::string &scratch)
{
    const CsvScanner scanner(cx.layout.delimiter);
    const RowOutput output{
        cx.layout.delimiter, cx.layout.delimiter ? cx.layout.delimiter : ',', cx.layout.columns,
        std::string_view(cx.layout.lineEnd.constData(), static_cast<std::size_t>(cx.layout.lineEnd.size()))};
    const int column = cx.layout.column;
    const int sexColumn = cx.sexColumn;
    const int birthColumn = cx.birthColumn;
    const char *const end = data + size;
    qint64 line = 1;
    RareRow rare; // the rows that need it, one at a time
    std::string crossText;
    const identity::Words &words = identity::words(cx.language);

    for (const char *p = data; p < end;) {
        RowValues values;
        const CsvRow row = scanner.readRow<kWide>(p, end, [&](int field, const CsvField &f) {
            if (field == column)
                values.id = f.text(scratch);
            else if (field == sexColumn)
                values.sex = f.content();
            else if (field == birthColumn)
                values.birth = f.content();
        });
        RowFlags flags;
        flags.bits = static_cast<std::uint16_t>((row.undecodable ? RowFlags::Undecodable : 0)
                                                | (row.strayQuote ? RowFlags::Unterminated : 0)
                                                | (row.fields <= column ? RowFlags::MissingColumn : 0));
        if (kNul && text::containsByte(p, row.end, '\0'))
            flags.bits |= RowFlags::Nul;
        const char *surplus = nullptr;
        if (row.fields > output.columns) [[unlikely]] {
            const Surplus found = findSurplus(cx.layout.delimiter, p, end, output.columns, flags);
            surplus = found.begin;
            flags = found.flags;
        }
        checkRow(std::string_view(p, static_cast<std::size_t>(row.end - p)), row, flags, surplus, values, line, end, cx,
                 words, output, result, rare, crossText);
        line += static_cast<qint64>(row.lineEnds);
        p = row.next;
    }
    result->lines += line - 1;
}

} // namespace

void checkChunk(const char *data, std::size_t size, const CheckContext &cx, ChunkResult *result, std::string &scratch)
{
    // A NUL byte is looked for once in the chunk, many times faster than
    // the rows are read; the rows are looked at one by one only in the rare
    // chunk that holds one.
    const bool nul = text::containsByte(data, data + size, '\0');
    if (nul)
        cx.scalarScan ? checkRows<false, true>(data, size, cx, result, scratch)
                      : checkRows<true, true>(data, size, cx, result, scratch);
    else
        cx.scalarScan ? checkRows<false, false>(data, size, cx, result, scratch)
                      : checkRows<true, false>(data, size, cx, result, scratch);
}

namespace {

// A plain line as the one field of a CSV record.
QByteArray plainLineField(QByteArray row, const CheckContext &cx)
{
    // As in the rows: a NUL byte written as U+FFFD.
    row.replace('\0', QByteArrayView(kReplacement.data(), static_cast<qsizetype>(kReplacement.size())));
    if (!cx.layout.delimiter && (row.contains(',') || row.contains('"')))
        row = '"' + row.replace("\"", "\"\"") + '"';
    return row;
}

} // namespace

QByteArray titleRecord(QByteArray row, const CheckContext &cx)
{
    return plainLineField(std::move(row), cx) + cx.layout.lineEnd;
}

QByteArray annotatedHeader(QByteArray row, const CheckContext &cx)
{
    row = plainLineField(std::move(row), cx);
    const char delimiter = cx.layout.delimiter ? cx.layout.delimiter : ',';
    for (const ColumnInfo &column : kColumns) {
        const std::string_view header = columnHeader(column, cx.language);
        row += delimiter;
        row += QByteArrayView(header.data(), static_cast<qsizetype>(header.size()));
    }
    row += cx.layout.lineEnd;
    return row;
}

QString describeProblem(RowProblem problem, identity::Language language)
{
    const identity::Words::Problems &w = identity::words(language).problems;
    std::string_view text;
    switch (problem) {
    case RowProblem::UnterminatedQuote:
        text = w.unterminatedQuote;
        break;
    case RowProblem::Undecodable:
        text = w.undecodable;
        break;
    case RowProblem::MissingColumn:
        text = w.missingColumn;
        break;
    case RowProblem::LongRow:
        text = w.longRow;
        break;
    case RowProblem::ExtraFields:
        text = w.extraFields;
        break;
    case RowProblem::NulByte:
        text = w.nulByte;
        break;
    }
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace listcheck
