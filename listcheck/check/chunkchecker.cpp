#include "listcheck/check/chunkchecker.h"

#include "listcheck/check/columns.h"
#include "listcheck/check/crosscheck.h"
#include "listcheck/check/duplicates.h"
#include "listcheck/check/regionnames.h"
#include "listcheck/check/rowcolumns.h"
#include "listcheck/input/csvfields.h"
#include "listcheck/input/encoding.h"
#include "listcheck/input/fieldscanner.h"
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
}

namespace {

// A row deepCheck alone does not decide: out of line, so the row loop stays
// as small as it was.
[[gnu::noinline]] const DocumentResult *classifyRow(std::string_view id, const DeepResult &r, const CheckContext &cx,
                                                    ChunkResult *result, DocumentResult &document)
{
    document = identity::classifyDocument(id, cx.today, cx.regions, r);
    ++result->counts[static_cast<std::size_t>(identity::outcomeOf(document))];
    ++result->types[static_cast<std::size_t>(document.type)];
    return &document;
}

// Counts the row's verdict and type. Returns the document found, or null
// for a row deepCheck alone decides (the common case, two compares).
[[gnu::always_inline]] inline const DocumentResult *countRow(std::string_view id, const DeepResult &r,
                                                             const CheckContext &cx, ChunkResult *result,
                                                             DocumentResult &document)
{
    if (!identity::needsDocumentCheck(r)) [[likely]] {
        ++result->counts[static_cast<std::size_t>(identity::outcomeOf(r.verdict))];
        ++result->types[static_cast<std::size_t>(identity::plainDocType(r))];
        return nullptr;
    }
    return classifyRow(id, r, cx, result, document);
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

// A row that cannot be written as it stands: bytes that are not UTF-8
// become U+FFFD, and a stray quote (at offset stray, or -1) starts a field
// quoted to the end of the row, so that any CSV reader reads the output with
// one record per row and the row's text in it.
void appendBrokenRow(std::string &out, std::string_view row, std::ptrdiff_t stray, bool undecodable, char delimiter,
                     char outDelimiter)
{
    std::string text;
    if (undecodable) {
        text::appendValidUtf8(text, row);
        if (stray >= 0) {
            std::string before;
            text::appendValidUtf8(before, row.substr(0, static_cast<std::size_t>(stray)));
            stray = static_cast<std::ptrdiff_t>(before.size());
        }
        row = text;
    }
    if (!delimiter) {
        appendField(out, row, outDelimiter);
        return;
    }
    if (stray < 0) {
        out.append(row);
        return;
    }
    out.append(row.substr(0, static_cast<std::size_t>(stray)));
    out += '"';
    for (char c : row.substr(static_cast<std::size_t>(stray))) {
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

// The meaning of one row read: the deep check, the counts and problems, the
// row's mark and (unless only counting) the row written with its appended
// columns. text is the row without its line end, line its first line.
[[gnu::always_inline]] inline void checkRow(std::string_view text, const CsvRow &row, const RowFlags &flags,
                                            const RowValues &values, qint64 line, const CheckContext &cx,
                                            const identity::Words &words, const RowOutput &o, ChunkResult *result,
                                            DocumentResult &document, std::string &crossText)
{
    const DeepResult r = identity::deepCheck(values.id, cx.today, cx.regions);
    const DocumentResult *const doc = countRow(values.id, r, cx, result, document);
    ++result->rows;
    if (flags.unterminated)
        result->problems.push_back({line, RowProblem::UnterminatedQuote});
    if (flags.undecodable)
        result->problems.push_back({line, RowProblem::Undecodable});
    if (flags.missingColumn)
        result->problems.push_back({line, RowProblem::MissingColumn});

    RowMark mark;
    mark.line = static_cast<std::uint32_t>(line);
    mark.attention = identity::needsAttention(doc ? identity::outcomeOf(*doc) : identity::outcomeOf(r.verdict));
    mark.flagged = mark.attention;
    if (cx.duplicates && r.hasNumber)
        mark.key = duplicateKey(r.number);
    std::string &out = result->out;
    if (cx.write) {
        mark.start = static_cast<std::uint32_t>(out.size());
        if (flags.undecodable || flags.unterminated)
            appendBrokenRow(out, text, flags.unterminated ? row.strayQuote - text.data() : -1, flags.undecodable,
                            o.delimiter, o.outDelimiter);
        else if (o.delimiter)
            out.append(text);
        else
            appendField(out, text, o.outDelimiter);
        for (int f = row.fields; f < o.columns; ++f)
            out += o.outDelimiter;
        RowWriter tail;
        appendColumns(
            {out, tail, r, doc, flags, cx, words, o.outDelimiter, values.sex, values.birth, crossText, &mark, result});
        tail.make(out, o.lineEnd.size());
        tail.put(o.lineEnd);
        tail.flushTo(out);
    } else if (cx.sexColumn >= 0 || cx.birthColumn >= 0) {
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
// kWide: the sixteen-byte field scan (see CsvScanner::readRow). One form is
// chosen per chunk, so the row loop carries no test of its own.
template <bool kWide>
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
    DocumentResult document; // the rows that need it, one at a time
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
        const RowFlags flags{row.undecodable, row.strayQuote != nullptr, row.fields <= column};
        checkRow(std::string_view(p, static_cast<std::size_t>(row.end - p)), row, flags, values, line, cx, words,
                 output, result, document, crossText);
        line += static_cast<qint64>(row.lineEnds);
        p = row.next;
    }
    result->lines += line - 1;
}

} // namespace

void checkChunk(const char *data, std::size_t size, const CheckContext &cx, ChunkResult *result, std::string &scratch)
{
    if (cx.scalarScan)
        checkRows<false>(data, size, cx, result, scratch);
    else
        checkRows<true>(data, size, cx, result, scratch);
}

namespace {

// A plain line as the one field of a CSV record.
QByteArray plainLineField(QByteArray row, const CheckContext &cx)
{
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
    }
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace listcheck
