#include "listcheck/check/chunkchecker.h"

#include "identity/age.h"
#include "listcheck/check/crosscheck.h"
#include "listcheck/check/duplicates.h"
#include "listcheck/check/regionnames.h"
#include "listcheck/input/csvfields.h"
#include "listcheck/input/encoding.h"

#include <bit>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

using uchar8 = unsigned char;

enum ByteClass : std::uint8_t { kPlain = 0, kDelimiter = 1, kNewline = 2, kHigh = 3 };

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
constexpr std::uint64_t kNewlines = kOnes * '\n';
constexpr std::uint64_t kReturns = kOnes * '\r';

// High bit set in each byte of v that is zero; exact for the lowest such
// byte, which is the only one looked at.
constexpr std::uint64_t zeroBytes(std::uint64_t v) { return (v - kOnes) & ~v & kHighBits; }

const char *chars(const uchar8 *p) { return reinterpret_cast<const char *>(p); }
const uchar8 *bytes(const char *p) { return reinterpret_cast<const uchar8 *>(p); }

qint64 countLineEnds(const uchar8 *p, const uchar8 *end)
{
    return static_cast<qint64>(listcheck::countLineEnds(chars(p), chars(end)));
}

std::string_view view(const uchar8 *b, const uchar8 *e)
{
    return {reinterpret_cast<const char *>(b), static_cast<std::size_t>(e - b)};
}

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

// The rows of a chunk. kWide: the sixteen-byte field scan where SSE2 is
// built (elsewhere both forms are the eight-byte scan). One form is chosen
// per chunk, so the row loop carries no test of its own.
template <bool kWide>
void checkRows(const char *data, std::size_t size, const CheckContext &cx, ChunkResult *result, std::string &scratch)
{
    const char delimiter = cx.layout.delimiter;
    const char outDelimiter = delimiter ? delimiter : ',';
    const int column = cx.layout.column;
    const int columns = cx.layout.columns;
    const std::string_view lineEnd(cx.layout.lineEnd.constData(), static_cast<std::size_t>(cx.layout.lineEnd.size()));

    const std::uint64_t delimiters = kOnes * static_cast<uchar8>(delimiter);
#if defined(__SSE2__)
    // Without a delimiter, the newline stands in for it.
    const __m128i delimiterBytes = _mm_set1_epi8(delimiter ? delimiter : '\n');
    const __m128i newlineBytes = _mm_set1_epi8('\n');
    const __m128i returnBytes = _mm_set1_epi8('\r');
#endif
    std::array<std::uint8_t, 256> classes{};
    for (std::size_t b = 0x80; b < 0x100; ++b)
        classes[b] = kHigh;
    classes['\n'] = kNewline;
    classes['\r'] = kNewline;
    if (delimiter)
        classes[static_cast<uchar8>(delimiter)] = kDelimiter;

    const auto *p = reinterpret_cast<const uchar8 *>(data);
    const uchar8 *const end = p + size;
    qint64 line = 1;
    std::string &out = result->out;
    DocumentResult document; // the rows that need it, one at a time
    std::string crossText;

    while (p < end) {
        const uchar8 *const rowStart = p;
        const qint64 rowLine = line;
        const uchar8 *rowEnd = nullptr;
        const uchar8 *next = nullptr;
        int field = 0;
        std::string_view id;
        std::string_view sexField, birthField;
        RowFlags flags;
        const uchar8 *strayQuote = nullptr;

        for (;;) {
            const uchar8 *quoteBegin = nullptr;
            const uchar8 *quoteEnd = nullptr;
            if (delimiter && p < end && *p == '"') {
                const char *close = nullptr;
                if (closeQuotedField(chars(p), chars(end), chars(end), true, delimiter, &close) != QuoteClose::Closed) {
                    // A stray quote: the field is the rest of the line.
                    flags.unterminated = true;
                    strayQuote = p;
                    const char *e = findLineEnd(chars(p), chars(end));
                    rowEnd = e ? bytes(e) : end;
                    next = e ? bytes(pastLineEnd(e, chars(end), true)) : end;
                    if (e)
                        ++line;
                    if (field == column)
                        id = view(p + 1, rowEnd);
                    else if (field == cx.sexColumn)
                        sexField = view(p + 1, rowEnd);
                    else if (field == cx.birthColumn)
                        birthField = view(p + 1, rowEnd);
                    if (!validUtf8(p, rowEnd))
                        flags.undecodable = true;
                    break;
                }
                quoteBegin = p + 1;
                quoteEnd = bytes(close);
                line += countLineEnds(quoteBegin, quoteEnd);
                if (!validUtf8(quoteBegin, quoteEnd))
                    flags.undecodable = true;
                p = quoteEnd + 1;
            }
            const uchar8 *const s = p;
            while (p < end) {
                bool located = false; // p is at a special byte
#if defined(__SSE2__)
                // Sixteen bytes at a time while none of them is special.
                if (kWide && end - p >= 16) {
                    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
                    const __m128i hit =
                        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, delimiterBytes), _mm_cmpeq_epi8(x, newlineBytes)),
                                     _mm_cmpeq_epi8(x, returnBytes));
                    const unsigned special = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(hit, x)));
                    if (special == 0) {
                        p += 16;
                        continue;
                    }
                    p += std::countr_zero(special);
                    located = true;
                }
#endif
                if constexpr (std::endian::native == std::endian::little) {
                    // Eight bytes at a time while none of them is special.
                    if (!located && end - p >= 8) {
                        std::uint64_t w;
                        std::memcpy(&w, p, 8);
                        const std::uint64_t special = zeroBytes(w ^ delimiters) | zeroBytes(w ^ kNewlines)
                            | zeroBytes(w ^ kReturns) | (w & kHighBits);
                        if (special == 0) {
                            p += 8;
                            continue;
                        }
                        p += std::countr_zero(special) / 8;
                    }
                }
                // A byte the sixteen-byte test found ends the field unless
                // it is the lead of a multi-byte character.
                const std::uint8_t k = located ? std::uint8_t{*p >= 0x80 ? kHigh : kDelimiter} : classes[*p];
                if (k == kPlain) {
                    ++p;
                } else if (k == kHigh) {
                    const int n = utf8Sequence(p, end);
                    if (n == 0) {
                        flags.undecodable = true;
                        ++p;
                    } else {
                        p += n;
                    }
                } else {
                    break;
                }
            }
            const bool endsRow = p == end || *p == '\n' || *p == '\r';
            if (field == column) {
                const uchar8 *fieldEnd = p;
                if (!quoteBegin) {
                    id = view(s, fieldEnd);
                } else {
                    const std::string_view content = view(quoteBegin, quoteEnd);
                    if (fieldEnd == s && content.find('"') == std::string_view::npos) {
                        id = content;
                    } else {
                        // Escaped quotes, or text after the closing quote.
                        scratch.clear();
                        for (std::size_t i = 0; i < content.size(); ++i) {
                            scratch += content[i];
                            if (content[i] == '"')
                                ++i;
                        }
                        scratch.append(view(s, fieldEnd));
                        id = scratch;
                    }
                }
            } else if (field == cx.sexColumn || field == cx.birthColumn) {
                // Their values need no unescaping: a quote is in none of them.
                const std::string_view value = quoteBegin ? view(quoteBegin, quoteEnd) : view(s, p);
                (field == cx.sexColumn ? sexField : birthField) = value;
            }
            if (!endsRow) {
                ++field;
                ++p;
                continue;
            }
            rowEnd = p;
            next = p < end ? bytes(pastLineEnd(chars(p), chars(end), true)) : end;
            if (p < end)
                ++line;
            break;
        }
        if (field < column)
            flags.missingColumn = true;

        const DeepResult r = identity::deepCheck(id, cx.today, cx.regions);
        const DocumentResult *const doc = countRow(id, r, cx, result, document);
        ++result->rows;
        if (flags.unterminated)
            result->problems.push_back({rowLine, RowProblem::UnterminatedQuote});
        if (flags.undecodable)
            result->problems.push_back({rowLine, RowProblem::Undecodable});
        if (flags.missingColumn)
            result->problems.push_back({rowLine, RowProblem::MissingColumn});

        RowMark mark;
        mark.line = static_cast<std::uint32_t>(rowLine);
        const Verdict shown = doc ? doc->verdict : r.verdict;
        mark.flagged = (doc && doc->added != identity::DocVerdict::None)
            || (shown != Verdict::Valid && shown != Verdict::ValidUpgraded);
        if (cx.duplicates && r.hasNumber)
            mark.key = duplicateKey(r.number);
        if (cx.write) {
            mark.start = static_cast<std::uint32_t>(out.size());
            if (flags.undecodable || strayQuote)
                appendBrokenRow(out, view(rowStart, rowEnd), strayQuote ? strayQuote - rowStart : -1, flags.undecodable,
                                delimiter, outDelimiter);
            else if (delimiter)
                out.append(view(rowStart, rowEnd));
            else
                appendField(out, view(rowStart, rowEnd), outDelimiter);
            for (int f = field + 1; f < columns; ++f)
                out += outDelimiter;
            RowWriter tail;
            appendColumns(out, tail, r, doc, flags, cx, outDelimiter);
            appendRowChecks(out, tail, r, sexField, birthField, cx, outDelimiter, crossText, &mark, result);
            tail.make(out, lineEnd.size());
            tail.put(lineEnd);
            tail.flushTo(out);
        } else if (cx.sexColumn >= 0 || cx.birthColumn >= 0) {
            // Counts only: the cross-check's counts still.
            crossText.clear();
            const CrossOutcome cross = appendCrossCheck(crossText, sexField, birthField, r, cx.english);
            result->unreadableValues += cross.unreadable;
            result->crossMismatches += cross.mismatch ? 1 : 0;
        }
        if (cx.rowMarks)
            result->marks.push_back(mark);
        p = next;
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
