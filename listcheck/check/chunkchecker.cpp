#include "listcheck/check/chunkchecker.h"

#include "identity/age.h"
#include "listcheck/check/crosscheck.h"
#include "listcheck/check/duplicates.h"
#include "listcheck/check/regionnames.h"
#include "listcheck/input/csvfields.h"
#include "listcheck/input/encoding.h"
#include "listcheck/input/fieldscanner.h"

#include <cstring>
#include <string>
#include <string_view>

namespace listcheck {

using identity::DeepResult;
using identity::DocType;
using identity::DocumentResult;
using identity::Verdict;

std::string_view countedVerdictWord(int index, bool english)
{
    if (index < identity::kVerdictCount)
        return identity::verdictWord(static_cast<Verdict>(index), english);
    return identity::docVerdictWord(static_cast<identity::DocVerdict>(index - identity::kVerdictCount + 1), english);
}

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

struct Words {
    std::string_view male, female, listSeparator, trimmed, normalised, checkShouldBe, undecodable, unterminated,
        missingColumn, spreadsheetLeft, spreadsheetLostBefore, spreadsheetLostAfter, checkOriginal;
};

constexpr Words kChinese = {"男",
                            "女",
                            "；",
                            "已去除首尾空白",
                            "已转换全角字符",
                            "校验码应为",
                            "含无法解码的字节",
                            "引号未闭合",
                            "缺少号码列",
                            "表格软件留下的数字为",
                            "，末",
                            "位已丢失",
                            "，请核对原件"};
constexpr Words kEnglish = {"male",
                            "female",
                            "; ",
                            "trimmed",
                            "normalised",
                            "check character should be ",
                            "undecodable bytes",
                            "unterminated quote",
                            "missing column",
                            "the spreadsheet left ",
                            "; the last ",
                            " digits lost",
                            "; check the original"};

struct RowFlags {
    bool undecodable = false;
    bool unterminated = false;
    bool missingColumn = false;
};

// A row's appended columns are put together in a small buffer and appended
// at once: a dozen small appends per row cost more than the rest. What may
// be long (notes, names that do not fit) is appended to out directly, after
// a flush.
class RowWriter {
public:
    void put(char c) { m_buf[m_len++] = c; }
    void put(std::string_view s)
    {
        std::memcpy(m_buf + m_len, s.data(), s.size());
        m_len += s.size();
    }
    bool fits(std::size_t n) const { return m_len + n <= sizeof m_buf; }
    // Room for n more bytes, flushing when there is not.
    void make(std::string &out, std::size_t n)
    {
        if (!fits(n))
            flushTo(out);
    }
    void flushTo(std::string &out)
    {
        out.append(m_buf, m_len);
        m_len = 0;
    }
    std::size_t size() const { return m_len; }

private:
    char m_buf[1024];
    std::size_t m_len = 0;
};

// The place of a classified row's verdict in ChunkResult::counts.
std::size_t countedVerdict(const DocumentResult &d)
{
    return d.added == identity::DocVerdict::None
        ? static_cast<std::size_t>(d.verdict)
        : static_cast<std::size_t>(identity::kVerdictCount) + static_cast<std::size_t>(d.added) - 1;
}

// A row deepCheck alone does not decide: out of line, so the row loop stays
// as small as it was.
[[gnu::noinline]] const DocumentResult *classifyRow(std::string_view id, const DeepResult &r, const CheckContext &cx,
                                                    ChunkResult *result, DocumentResult &document)
{
    document = identity::classifyDocument(id, cx.today, cx.regions, r);
    ++result->counts[countedVerdict(document)];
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
        ++result->counts[static_cast<std::size_t>(r.verdict)];
        ++result->types[static_cast<std::size_t>(identity::plainDocType(r))];
        return nullptr;
    }
    return classifyRow(id, r, cx, result, document);
}

// The region columns of a document other than a citizen's number, when its
// check character is right: only the province (the permits' address codes
// name no city or county, the 2023 card's digits 2-3 the issuing province).
void appendDocumentRegion(std::string &out, const DocumentResult &d, const CheckContext &cx, char delimiter)
{
    std::string_view province;
    if (d.reading.hasNumber) {
        if (d.type == DocType::HkMacaoResidencePermit && cx.regions)
            province = cx.regions->name(identity::core::provinceKey(d.reading.countyCode()));
        else if (d.type == DocType::TaiwanResidencePermit)
            province = identity::docTypeInfo(d.type).regionName;
        else if (d.type == DocType::ForeignPermanentResident && d.province)
            province = d.province->name;
    }
    out += delimiter;
    appendField(out, province, delimiter);
    out += delimiter;
    out += delimiter;
}

// The appended columns of one row: from deepCheck's result r alone when d is
// null, else from the document d found. Always inlined: called from both
// forms of the row loop, it would otherwise become a call per row, which
// the annotated output notices.
[[gnu::always_inline]] inline void appendColumnsOf(std::string &out, RowWriter &b, const DeepResult &r,
                                                   const DocumentResult *d, const RowFlags &flags,
                                                   const CheckContext &cx, char delimiter)
{
    const Words &w = cx.english ? kEnglish : kChinese;
    // The reading whose number, birth date and sex are written.
    const DeepResult &n = d ? d->reading : r;
    const DocType type = d ? d->type : identity::plainDocType(r);
    b.make(out, 64); // 3 + 18 + 30 bytes before the names
    b.put(delimiter);
    if (n.hasNumber)
        b.put(std::string_view(n.number, 18));
    b.put(delimiter);
    b.put(d ? identity::documentVerdictWord(*d, cx.english) : identity::verdictWord(r.verdict, cx.english));

    // Names only for a number whose check character is right.
    const std::uint32_t county = n.hasNumber ? n.countyCode() : 0;
    const std::string_view prepared = n.hasNumber && cx.regions ? cx.regions->columns(county) : std::string_view();
    if (type != DocType::Citizen && type != DocType::Unrecognised) {
        b.flushTo(out);
        appendDocumentRegion(out, *d, cx, delimiter);
    } else if (!prepared.empty() && b.fits(prepared.size() + 128)) {
        b.put(prepared);
    } else if (n.hasNumber && cx.regions) {
        b.flushTo(out);
        if (!prepared.empty()) {
            out.append(prepared);
        } else {
            for (std::uint32_t code : {identity::core::provinceKey(county), identity::core::cityKey(county), county}) {
                out += delimiter;
                appendField(out, cx.regions->name(code), delimiter);
            }
        }
    } else {
        b.put(delimiter);
        b.put(delimiter);
        b.put(delimiter);
    }

    b.make(out, 128); // the date, the sex, the type
    b.put(delimiter);
    if (n.birthDate != 0) {
        const std::uint32_t date8 = n.birthDate;
        const std::uint32_t year = date8 / 10000, month = date8 / 100 % 100, day = date8 % 100;
        const char date[10] = {static_cast<char>('0' + year / 1000),
                               static_cast<char>('0' + year / 100 % 10),
                               static_cast<char>('0' + year / 10 % 10),
                               static_cast<char>('0' + year % 10),
                               '-',
                               static_cast<char>('0' + month / 10),
                               static_cast<char>('0' + month % 10),
                               '-',
                               static_cast<char>('0' + day / 10),
                               static_cast<char>('0' + day % 10)};
        b.put(std::string_view(date, 10));
    }
    b.put(delimiter);
    if (d ? d->sexKnown() : r.hasNumber)
        b.put(n.male() ? w.male : w.female);
    b.put(delimiter);

    const std::uint8_t notes = d ? d->notes : r.notes;
    const bool badCheck =
        d ? d->added == identity::DocVerdict::None && d->verdict == Verdict::BadCheck : r.verdict == Verdict::BadCheck;
    if (!d && notes == identity::NoteNone && !badCheck && r.spreadsheetDigits == 0 && !flags.undecodable
        && !flags.unterminated && !flags.missingColumn) {
        b.put(delimiter);
        b.put(identity::docTypeWord(type, cx.english));
        return;
    }
    b.flushTo(out);
    std::string note;
    const auto add = [&](std::string_view text) {
        if (!note.empty())
            note.append(w.listSeparator);
        note.append(text);
    };
    if (flags.missingColumn)
        add(w.missingColumn);
    if (flags.unterminated)
        add(w.unterminated);
    if (flags.undecodable)
        add(w.undecodable);
    if (notes & identity::NoteTrimmed)
        add(w.trimmed);
    if (notes & identity::NoteNormalised)
        add(w.normalised);
    if (badCheck) {
        add(w.checkShouldBe);
        note += d ? d->expectedCheck : r.expectedCheck;
    }
    if (d) {
        const std::string document = identity::documentNote(*d, cx.english);
        if (!document.empty())
            add(document);
    }
    if (r.spreadsheetDigits > 0) {
        add(w.spreadsheetLeft);
        note.append(r.spreadsheetView());
        if (r.spreadsheetLost > 0) {
            note.append(w.spreadsheetLostBefore);
            note.append(std::to_string(r.spreadsheetLost));
            note.append(w.spreadsheetLostAfter);
        }
        note.append(w.checkOriginal);
    }
    appendField(out, note, delimiter);
    out += delimiter;
    appendField(out, identity::docTypeWord(type, cx.english), delimiter);
}

[[gnu::noinline]] void appendDocumentColumns(std::string &out, RowWriter &b, const DeepResult &r,
                                             const DocumentResult &d, const RowFlags &flags, const CheckContext &cx,
                                             char delimiter)
{
    appendColumnsOf(out, b, r, &d, flags, cx, delimiter);
}

// The common case inlined with no document, the others out of line.
[[gnu::always_inline]] inline void appendColumns(std::string &out, RowWriter &b, const DeepResult &r,
                                                 const DocumentResult *d, const RowFlags &flags, const CheckContext &cx,
                                                 char delimiter)
{
    if (!d) [[likely]]
        appendColumnsOf(out, b, r, nullptr, flags, cx, delimiter);
    else
        appendDocumentColumns(out, b, r, *d, flags, cx, delimiter);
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
        appendValidUtf8(text, row);
        if (stray >= 0) {
            std::string before;
            appendValidUtf8(before, row.substr(0, static_cast<std::size_t>(stray)));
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

// The columns after the notes: the 重复 field's place (filled by the
// collector, which sees the rows in input order), 核对 and 年龄.
void appendRowChecks(std::string &out, RowWriter &b, const DeepResult &r, std::string_view sex, std::string_view birth,
                     const CheckContext &cx, char delimiter, std::string &text, RowMark *mark, ChunkResult *result)
{
    b.make(out, 8);
    b.put(delimiter);
    mark->splice = static_cast<std::uint32_t>(out.size() + b.size());
    b.put(delimiter);
    if (cx.sexColumn >= 0 || cx.birthColumn >= 0) {
        text.clear();
        const CrossOutcome cross = appendCrossCheck(text, sex, birth, r, cx.english);
        result->unreadableValues += cross.unreadable;
        if (cross.mismatch) {
            ++result->crossMismatches;
            mark->flagged = true;
            b.flushTo(out);
            appendField(out, text, delimiter);
        }
    }
    b.make(out, 8);
    b.put(delimiter);
    if (cx.ageOn != 0 && r.birthDate != 0) {
        const int age = identity::completedYears(r.birthDate, cx.ageOn);
        if (age >= 100)
            b.put(static_cast<char>('0' + age / 100 % 10));
        if (age >= 10)
            b.put(static_cast<char>('0' + age / 10 % 10));
        if (age >= 0)
            b.put(static_cast<char>('0' + age % 10));
    }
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
                                            const RowOutput &o, ChunkResult *result, DocumentResult &document,
                                            std::string &crossText)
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
    const Verdict shown = doc ? doc->verdict : r.verdict;
    mark.flagged = (doc && doc->added != identity::DocVerdict::None)
        || (shown != Verdict::Valid && shown != Verdict::ValidUpgraded);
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
        appendColumns(out, tail, r, doc, flags, cx, o.outDelimiter);
        appendRowChecks(out, tail, r, values.sex, values.birth, cx, o.outDelimiter, crossText, &mark, result);
        tail.make(out, o.lineEnd.size());
        tail.put(o.lineEnd);
        tail.flushTo(out);
    } else if (cx.sexColumn >= 0 || cx.birthColumn >= 0) {
        // Counts only: the cross-check's counts still.
        crossText.clear();
        const CrossOutcome cross = appendCrossCheck(crossText, values.sex, values.birth, r, cx.english);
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
        checkRow(std::string_view(p, static_cast<std::size_t>(row.end - p)), row, flags, values, line, cx, output,
                 result, document, crossText);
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
constexpr std::array<const char *, 12> kChineseNames = {"18位号码", "核验结果", "省",       "市",   "县",   "出生日期",
                                                        "性别",     "备注",     "证件类型", "重复", "核对", "年龄"};
constexpr std::array<const char *, 12> kEnglishNames = {"number18", "verdict",    "province",    "city",
                                                        "county",   "birth_date", "sex",         "notes",
                                                        "doc_type", "duplicate",  "cross_check", "age"};
} // namespace

std::span<const char *const> appendedColumnNames(bool english)
{
    return english ? std::span<const char *const>(kEnglishNames) : std::span<const char *const>(kChineseNames);
}

QByteArray annotatedHeader(QByteArray row, const CheckContext &cx)
{
    if (!cx.layout.delimiter && (row.contains(',') || row.contains('"')))
        row = '"' + row.replace("\"", "\"\"") + '"';
    const char delimiter = cx.layout.delimiter ? cx.layout.delimiter : ',';
    for (const char *name : appendedColumnNames(cx.english)) {
        row += delimiter;
        row += name;
    }
    row += cx.layout.lineEnd;
    return row;
}

std::string_view longRowNote(bool english)
{
    return english ? "row too long, written as it is, not checked" : "行过长，原样写出，未核验";
}

QString describeProblem(RowProblem problem, bool english)
{
    switch (problem) {
    case RowProblem::UnterminatedQuote:
        return english ? QStringLiteral("unterminated quote; the row ends with this line")
                       : QStringLiteral("引号未闭合，该行到此行末为止");
    case RowProblem::Undecodable:
        return english ? QStringLiteral("undecodable bytes") : QStringLiteral("含无法解码的字节");
    case RowProblem::MissingColumn:
        return english ? QStringLiteral("missing column") : QStringLiteral("缺少号码所在的列");
    case RowProblem::LongRow:
        return english ? QStringLiteral("row longer than the limit of 16 MiB; written as it is, not checked")
                       : QStringLiteral("该行超过 16 MiB 的长度上限，已原样写出，未核验");
    }
    return {};
}

} // namespace listcheck
