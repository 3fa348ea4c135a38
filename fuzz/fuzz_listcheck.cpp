// libFuzzer target: a list made from the input bytes, checked in several
// ways that must agree byte for byte (output, row count, counts per verdict
// and per document type, problems, failure):
//   whole      one chunk, one worker;
//   chunked    chunks of a few bytes, reads of a few bytes, one worker;
//   workers    small chunks on several workers;
//   scalar     whole, with the eight-byte field scan instead of SSE2;
//   counts     whole, counts only (no output; the rest must agree).
// Each run starts from a sample of its own size: the layout is read from
// whole records, so where a sample ends must change nothing, the columns,
// the header row and the rows above it included.
//
// The input is not the list itself: its bytes choose the list's delimiter,
// line ends, header, encoding and rows, and each field from a set of shapes
// (numbers right and wrong, blanks, full-width digits, quoted fields with
// delimiters, line ends and doubled quotes, stray and unterminated quotes,
// bytes that are not UTF-8, NUL bytes, ="…", blanks inside a number, a total
// row's label), rows narrower and wider than the header, title rows above
// it, a first line longer than the samples and a stray quote in the first
// row. Lists stay under the quoted-field limit, and
// in UTF-8: see README.md for the differences known beyond that, and the
// switches that let the fuzzer go there.

#include "identity/idrules.h"
#include "listcheck/check/regionnames.h"
#include "listcheck/input/csvfields.h"
#include "listcheck/input/encoding.h"
#include "listcheck/run/checkbytes.h"
#include "region/lookup/libmdbenvironment.h"
#include "region/writer/mdbwriter.h"

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

std::unique_ptr<listcheck::RegionNames> g_regions;
// The row limit every run of a list is given: small, so that lists a few
// times as long (long rows, quoted fields that close near the limit or past
// it, in UTF-8 and in GB 18030) stay quick to check.
constexpr std::size_t kRowLimit = 2048;

// Counties of the fixture; names with the delimiters, a quote and a line
// end, so the prepared name columns are quoted.
const std::array<const char *, 6> kCounties = {"110105", "110106", "440106", "440305", "650102", "110101"};

jet::DatabaseSpec fixture()
{
    jet::TableSpec city{QStringLiteral("city"), {{QStringLiteral("code"), 6}, {QStringLiteral("name"), 50}}, {}};
    city.rows = {{QStringLiteral("110000"), QStringLiteral("北京市")},
                 {QStringLiteral("110100"), QStringLiteral("市辖区")},
                 {QStringLiteral("110105"), QStringLiteral("朝阳区")},
                 {QStringLiteral("110106"), QStringLiteral("丰台区,\"南\"")},
                 {QStringLiteral("440000"), QStringLiteral("广东省")},
                 {QStringLiteral("440100"), QStringLiteral("广州市;\t")},
                 {QStringLiteral("440106"), QStringLiteral("天河区")},
                 {QStringLiteral("440300"), QStringLiteral("深圳市\n")},
                 {QStringLiteral("440305"), std::nullopt},
                 {QStringLiteral("650100"), QStringLiteral("乌鲁木齐市")}};
    jet::DatabaseSpec database;
    database.tables = {city};
    return database;
}

// The fuzz input, read a byte at a time; zeros once it is used up.
class Bytes {
public:
    Bytes(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}
    bool empty() const { return m_pos >= m_size; }
    std::uint8_t next() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    int below(int n) { return next() % n; }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

struct Shape {
    char delimiter = ','; // 0: plain lines
    int lineEnds = 0;     // 0 LF, 1 CRLF, 2 either, row by row
    bool header = false;
    bool bom = false;
    bool gb18030 = false; // the list is written in GB 18030
    int columns = 1;
    int titleRows = 0; // a roster's title and unit rows above the header
};

std::string digits(Bytes &in, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += static_cast<char>('0' + in.below(10));
    return s;
}

std::string number(Bytes &in)
{
    std::string body = kCounties[static_cast<std::size_t>(in.below(int(kCounties.size())))];
    if (in.below(8) == 0)
        body = digits(in, 6);
    char date[9];
    std::snprintf(date, sizeof date, "%04d%02d%02d", 1890 + in.below(150), in.below(14), in.below(33));
    body += date;
    body += digits(in, 3);
    const QString check = identity::IdJY(QString::fromLatin1(body.data(), qsizetype(body.size())));
    return body + (check.isEmpty() ? std::string("0") : check.toStdString());
}

// A quoted field of tens of thousands of Chinese characters, around the
// quoted-field limit in UTF-8 and under it in GB 18030; it may end with a
// line end, so that its closing quote stands first in a line.
std::string longQuoted(Bytes &in)
{
    std::string s = "\"";
    // Around the limit in UTF-8 (3 bytes a character) and in GB 18030 (2).
    for (int n = int(kRowLimit) / 3 + in.below(64) * 16; n > 0; --n)
        s += "中";
    if (in.below(2))
        s += "\n";
    return s + "\"";
}

// One field as it stands in the list, quotes and all.
std::string field(Bytes &in, const Shape &shape)
{
    const char d = shape.delimiter ? shape.delimiter : ',';
    if (in.below(32) == 0)
        return longQuoted(in);
    switch (in.below(16)) {
    case 0:
    case 1:
    case 2:
        return number(in);
    case 3: { // the old 15-digit form
        std::string n = number(in);
        return n.substr(0, 6) + n.substr(8, 9);
    }
    case 4: { // a wrong or lower-case check character
        std::string n = number(in);
        n.back() = in.below(2) ? 'x' : static_cast<char>('0' + in.below(10));
        return n;
    }
    case 5: // blanks around, full-width digits and X
        return in.below(2) ? " " + number(in) + "\xE3\x80\x80" : "\xEF\xBC\x91\xEF\xBC\x91" + number(in).substr(2);
    case 6:
        return std::string();
    case 7:
        switch (in.below(6)) {
        case 0:
            return "张三";
        case 1:
            return "1.10105E+17";
        case 2: // a number kept as text by a spreadsheet's formula
            return "=\"" + number(in) + "\"";
        case 3: { // blanks inside
            const std::string n = number(in);
            return n.substr(0, 6) + (in.below(2) ? " " : "\xE3\x80\x80") + n.substr(6);
        }
        case 4: // what names a total row
            return in.below(2) ? "合 计：" : "小计";
        default:
            return std::string("a\0b", 3);
        }
    case 8: { // quoted, with what a quote lets a field hold
        std::string s = "\"";
        for (int i = in.below(6); i > 0; --i) {
            switch (in.below(6)) {
            case 0:
                s += d;
                break;
            case 1:
                s += "\"\"";
                break;
            case 2:
                s += "\n";
                break;
            case 3:
                s += "\r\n";
                break;
            case 4:
                s += number(in);
                break;
            default:
                s += "李";
                break;
            }
        }
        s += '"';
        if (in.below(4) == 0)
            s += "tail";
        return s;
    }
    case 9: // a quote inside an unquoted field
        return "12\"34";
    case 10: // a quote that never closes
        return "\"" + number(in);
    case 11: // a lone carriage return
        return number(in) + "\r";
    case 12: { // bytes of the input as they come
        std::string s;
        for (int i = in.below(6); i > 0; --i) {
            const char c = static_cast<char>(in.next());
            if (c != '\n' && c != '"' && c != d && c != '\r')
                s += c;
        }
        return s;
    }
    case 13: // GB 18030 two- and four-byte sequences, and a broken one
        if (in.below(4) == 0)
            return std::string("12\0", 3) + number(in); // a NUL byte in a text file
        return in.below(2) ? "\xD5\xC5\x81\x30\x81\x30" : "\xD5";
    default:
        return digits(in, in.below(20));
    }
}

std::string headerRow(Bytes &in, const Shape &shape, int numberColumn)
{
    std::string row;
    for (int c = 0; c < shape.columns; ++c) {
        if (c > 0)
            row += shape.delimiter;
        row += c == numberColumn && in.below(2) ? "身份证号码" : "名称" + std::to_string(c);
    }
    if (in.below(8) == 0)
        row += std::string(std::size_t(in.below(4) + 1) * 400, 'h'); // longer than the small samples
    return row;
}

// A title or unit row above the header, as rosters have them: one value,
// the rest of the row empty or left out.
std::string titleRow(Bytes &in, const Shape &shape)
{
    std::string row = in.below(2) ? "2026年职工花名册" : "单位：某局 日期：2026-12-01";
    if (shape.delimiter && in.below(2))
        row += std::string(std::size_t(shape.columns - 1), shape.delimiter);
    return row;
}

QByteArray makeList(Bytes &in, Shape *shape, int *numberColumn)
{
    const std::uint8_t h = in.next();
    static constexpr std::array<char, 4> kDelimiters = {',', ';', '\t', 0};
    shape->delimiter = kDelimiters[h & 3];
    shape->lineEnds = (h >> 2) % 3;
    shape->header = (h & 0x10) != 0;
    shape->bom = (h & 0x20) != 0;
    shape->gb18030 = (h & 0x40) != 0;
    shape->columns = shape->delimiter ? 1 + in.below(4) : 1;
    *numberColumn = in.below(shape->columns);
    shape->titleRows = shape->header && (h & 0x80) != 0 ? 1 + in.below(2) : 0;

    // Up to three times the row limit the runs are given (kRowLimit): long
    // rows, quoted fields that close past the limit and stray quotes that
    // look that far are all reached.
    const std::size_t limit = 3 * kRowLimit;
    std::string list;
    if (shape->bom)
        list += "\xEF\xBB\xBF";
    const char *const lineEnd = shape->lineEnds == 1 ? "\r\n" : "\n";
    for (int t = 0; t < shape->titleRows; ++t)
        list += titleRow(in, *shape) + lineEnd;
    if (shape->header)
        list += headerRow(in, *shape, *numberColumn) + lineEnd;
    if (shape->delimiter && in.below(8) == 0)
        list += "\"" + number(in) + lineEnd; // a stray quote in the first row
    while (!in.empty() && list.size() < limit) {
        const int fields = in.below(8) == 0 ? 1 + in.below(shape->columns + 2) : shape->columns;
        for (int c = 0; c < fields; ++c) {
            if (c > 0)
                list += shape->delimiter;
            list += field(in, *shape);
        }
        const int end = shape->lineEnds == 2 ? in.below(3) : shape->lineEnds;
        if (!in.empty() || in.below(2))
            list += end == 1 ? "\r\n" : end == 2 ? "\r" : "\n";
        if (in.below(32) == 0)
            list += std::string(std::size_t(in.below(4)) * kRowLimit / 2, 'a'); // a long row
    }
    if (list.size() > limit)
        list.resize(limit);
    QByteArray bytes(list.data(), qsizetype(list.size()));
    if (shape->gb18030)
        bytes = listcheck::fromUtf8(bytes, listcheck::Encoding::Gb18030);
    return bytes;
}

struct Outcome {
    bool ok = false;
    QByteArray output;
    listcheck::Summary summary;
};

Outcome check(const QByteArray &list, const listcheck::RunOptions &options, const listcheck::CheckTuning &tuning)
{
    Outcome o;
    o.ok = listcheck::checkBytes(list, QStringLiteral("list.csv"), *g_regions, options, tuning, &o.output, &o.summary);
    return o;
}

[[noreturn]] void differ(const char *what, const char *run, const QByteArray &list)
{
    std::fprintf(stderr, "list check: %s differs between the whole run and the %s run (list of %lld bytes)\n", what,
                 run, static_cast<long long>(list.size()));
    std::abort();
}

void compare(const Outcome &whole, const Outcome &other, const char *run, const QByteArray &list, bool output)
{
    if (whole.ok != other.ok)
        differ("success", run, list);
    if (!(whole.summary.failure == other.summary.failure))
        differ("the failure", run, list);
    if (output && whole.output != other.output)
        differ("the output", run, list);
    if (whole.summary.rows != other.summary.rows || whole.summary.totalRows != other.summary.totalRows)
        differ("the row count", run, list);
    if (whole.summary.counts != other.summary.counts)
        differ("the counts", run, list);
    if (whole.summary.types != other.summary.types)
        differ("the counts by type", run, list);
    if (whole.summary.problems != other.summary.problems)
        differ("the problems", run, list);
    if (whole.summary.duplicateRows != other.summary.duplicateRows
        || whole.summary.repeatedPersons != other.summary.repeatedPersons)
        differ("the duplicate counts", run, list);
    const listcheck::CheckedColumn &a = whole.summary.checked;
    const listcheck::CheckedColumn &b = other.summary.checked;
    if (a.column != b.column || a.header != b.header || a.headerRow != b.headerRow || a.otherColumn != b.otherColumn)
        differ("the column or header row found", run, list);
    if (whole.summary.crossMismatches != other.summary.crossMismatches
        || whole.summary.unreadableValues != other.summary.unreadableValues)
        differ("the cross-check counts", run, list);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    region::clearLibmdbEnvironment();
    const char *tmp = std::getenv("TMPDIR");
    const QString db = QStringLiteral("%1/quvexa-fuzz-list-%2.mdb")
                           .arg(QString::fromLocal8Bit(tmp && *tmp ? tmp : "/tmp"))
                           .arg(::getpid());
    QString error;
    if (!jet::writeDatabaseFile(db, fixture(), &error)) {
        std::fprintf(stderr, "cannot write the fixture database: %s\n", qPrintable(error));
        std::abort();
    }
    g_regions = listcheck::RegionNames::open(db, &error);
    QFile::remove(db);
    if (!g_regions) {
        std::fprintf(stderr, "cannot read the fixture database: %s\n", qPrintable(error));
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Bytes in(data, size);
    const std::uint8_t o = in.next();
    const std::uint8_t sizes = in.next();
    const std::uint8_t more = in.next();
    Shape shape;
    int numberColumn = 0;
    const QByteArray list = makeList(in, &shape, &numberColumn);

    listcheck::RunOptions options;
    options.today = QDate(2025, 6, 30);
    options.language = (o & 1) != 0 ? identity::Language::English : identity::Language::Chinese;
    if (o & 2)
        options.column = QString::number(numberColumn + 1);
    if (o & 4)
        options.inputEncoding = shape.gb18030 ? "gb18030" : "utf-8";
    if (o & 8)
        options.outputEncoding = "gb18030";

    // A sample size each: the layout must not depend on it.
    static constexpr std::array<std::size_t, 4> kSamples = {16, 100, 1000, 64 * 1024};
    if (more & 1)
        options.headerRow = 1 + (more >> 1) % 4;
    listcheck::CheckTuning whole;
    whole.read.sample = kSamples[sizes & 3];
    whole.read.rowLimit = kRowLimit;
    whole.run.chunkTarget = std::size_t(list.size()) + 1;
    options.jobs = 1;
    const Outcome reference = check(list, options, whole);

    listcheck::CheckTuning chunked = whole;
    chunked.read.sample = kSamples[(more >> 3) & 3];
    chunked.read.rowSlack = 1 + ((sizes >> 2) & 7) * 3;
    chunked.run.chunkTarget = 1 + (sizes >> 5) * 9;
    compare(reference, check(list, options, chunked), "chunked", list, true);

    listcheck::CheckTuning workers = chunked;
    workers.run.chunkTarget = 1 + (o >> 4) * 13;
    options.jobs = 2 + ((o >> 4) & 1);
    compare(reference, check(list, options, workers), "several-worker", list, true);
    options.jobs = 1;

    listcheck::CheckTuning scalar = whole;
    scalar.read.sample = kSamples[(more >> 5) & 3];
    scalar.run.scalarScan = true;
    compare(reference, check(list, options, scalar), "scalar", list, true);

    options.summaryOnly = true;
    compare(reference, check(list, options, whole), "counts-only", list, false);
    return 0;
}
