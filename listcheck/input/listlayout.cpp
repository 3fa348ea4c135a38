#include "listcheck/input/listlayout.h"

#include "identity/deepcheck.h"
#include "listcheck/check/crosscheck.h"
#include "listcheck/input/csvfields.h"
#include "listcheck/input/fieldscanner.h"
#include "text/utf8.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

namespace listcheck {
namespace {

// The header stands among the first rows: a roster's title, unit and date
// rows and a group row above it are a few at most.
constexpr int kHeaderRows = 20;
// Rows the delimiter is judged by.
constexpr int kDelimiterRows = 50;

using Row = std::vector<std::string>;

// Whole records of the sample as fields, read as the chunk reader cuts and
// the chunk checker reads them, with the line each starts on.
struct Records {
    std::vector<Row> rows;
    std::vector<qint64> lines; // 1-based

    std::size_t size() const { return rows.size(); }
    bool empty() const { return rows.empty(); }
};

// Calls onRecord(text) for each record that ends within the sample, at
// most max, and returns how many there were. A record the sample cuts off
// (a first line or a quoted field longer than it) is not read: the caller
// reads on, or the layout is judged without it.
template <typename OnRecord>
int forEachRecord(std::string_view sample, bool eof, char delimiter, int max, OnRecord &&onRecord)
{
    int count = 0;
    std::size_t pos = 0;
    while (pos < sample.size() && count < max) {
        std::size_t longRow = 0;
        const std::size_t cut =
            findCut(sample.data() + pos, sample.size() - pos, 1, eof, delimiter, kRowLimit, &longRow);
        if (cut == 0)
            break;
        onRecord(sample.substr(pos, cut));
        pos += cut;
        ++count;
    }
    return count;
}

Records splitRecords(const QByteArray &sample, bool eof, char delimiter, int maxRows)
{
    const CsvScanner scanner(delimiter);
    Records records;
    qint64 line = 1;
    forEachRecord(std::string_view(sample.constData(), static_cast<std::size_t>(sample.size())), eof, delimiter,
                  maxRows, [&](std::string_view record) {
                      Row &row = records.rows.emplace_back();
                      row.resize(scanner.split(record, row, StrayText::AsItStands));
                      records.lines.push_back(line);
                      line += static_cast<qint64>(countLineEnds(record.data(), record.data() + record.size()));
                  });
    return records;
}

bool looksLikeNumber(std::string_view field)
{
    using identity::Verdict;
    const identity::DeepResult r = identity::deepCheck(field, 0, nullptr);
    return r.verdict != Verdict::Blank && r.verdict != Verdict::BadLength && r.verdict != Verdict::BadCharacter;
}

int columnCount(const Row &row) { return static_cast<int>(row.size()); }

int filledCount(const Row &row)
{
    int n = 0;
    for (const std::string &field : row)
        n += headerKey(field).empty() ? 0 : 1;
    return n;
}

// Headings of the columns a roster has besides the numbers: a row holding
// one is a header row, whatever it says of the numbers.
bool isKnownHeading(std::string_view field)
{
    static constexpr std::array<std::string_view, 33> kNames = {
        "序号",     "编号",     "姓名",     "名字",     "民族", "年龄",  "籍贯",   "住址",
        "地址",     "家庭住址", "户籍地址", "联系电话", "电话", "手机",  "手机号", "手机号码",
        "联系方式", "部门",     "单位",     "工作单位", "职务", "岗位",  "职称",   "备注",
        "学号",     "工号",     "班级",     "学历",     "name", "phone", "remark"};
    const std::string key = headerKey(field);
    if (key.empty())
        return false;
    for (std::string_view name : kNames) {
        if (key == name)
            return true;
    }
    const QByteArrayView view(field.data(), static_cast<qsizetype>(field.size()));
    return isNumberHeader(view) || isSexHeader(key) || isBirthHeader(key);
}

bool hasKnownHeading(const Row &row)
{
    for (const std::string &field : row) {
        if (isKnownHeading(field))
            return true;
    }
    return false;
}

// The delimiter whose most common row width (two fields or more) the most
// rows share, at least half of them: title rows above the header, narrower
// than it, do not decide. 0 (plain lines) when none splits the rows, but
// ',' for a column of quoted values (one quoted column is still CSV).
char findDelimiter(const QByteArray &sample, bool eof)
{
    char delimiter = 0;
    std::size_t bestScore = 0;
    for (char d : kDelimiters) {
        const Records records = splitRecords(sample, eof, d, kDelimiterRows);
        std::map<std::size_t, std::size_t> widths;
        for (const Row &r : records.rows) {
            if (r.size() >= 2)
                ++widths[r.size()];
        }
        std::size_t score = 0;
        for (const auto &[width, rows] : widths)
            score = std::max(score, rows);
        if (score > 0 && score * 2 >= records.size() && score > bestScore) {
            bestScore = score;
            delimiter = d;
        }
    }
    if (delimiter != 0)
        return delimiter;
    // Plain lines, most of them a whole quoted value.
    const Records lines = splitRecords(sample, eof, 0, kDelimiterRows);
    std::size_t quoted = 0;
    std::size_t filled = 0;
    for (const Row &r : lines.rows) {
        const std::string_view text = r.empty() ? std::string_view() : std::string_view(r.front());
        if (text.empty())
            continue;
        ++filled;
        quoted += text.size() >= 2 && text.front() == '"' && text.back() == '"' ? 1 : 0;
    }
    return quoted > 0 && quoted * 2 >= filled ? ',' : 0;
}

// The first column whose header names identity numbers, or -1.
int findNamedColumn(const Row &row)
{
    for (int i = 0; i < columnCount(row); ++i) {
        const std::string &field = row[static_cast<std::size_t>(i)];
        if (isNumberHeader(QByteArrayView(field.data(), static_cast<qsizetype>(field.size()))))
            return i;
    }
    return -1;
}

struct ColumnGuess {
    int column = -1;
    int other = -1; // a second column holding at least half as many numbers
};

// By content: the column holding the most numbers in rows [from, end).
ColumnGuess findColumnByContent(const Records &records, std::size_t from)
{
    std::vector<int> hits;
    for (std::size_t r = from; r < records.size(); ++r) {
        const Row &row = records.rows[r];
        if (hits.size() < row.size())
            hits.resize(row.size(), 0);
        for (std::size_t c = 0; c < row.size(); ++c)
            hits[c] += looksLikeNumber(row[c]) ? 1 : 0;
    }
    ColumnGuess guess;
    for (std::size_t c = 0; c < hits.size(); ++c) {
        if (hits[c] > 0 && (guess.column < 0 || hits[c] > hits[static_cast<std::size_t>(guess.column)]))
            guess.column = static_cast<int>(c);
    }
    for (std::size_t c = 0; c < hits.size() && guess.column >= 0; ++c) {
        const int best = hits[static_cast<std::size_t>(guess.column)];
        if (static_cast<int>(c) != guess.column && hits[c] * 2 >= best && hits[c] > 0
            && (guess.other < 0 || hits[c] > hits[static_cast<std::size_t>(guess.other)]))
            guess.other = static_cast<int>(c);
    }
    return guess;
}

// The header among the rows above the first number in column (all the
// first rows when there is none): the last row holding a known heading,
// else the widest with a heading over the column, the first on a tie
// (title rows are narrower, and a data row with a bad number in it comes
// after the header). -1: none.
int findHeaderAbove(const Records &records, int column, int named)
{
    int firstNumber = -1;
    for (std::size_t r = named >= 0 ? static_cast<std::size_t>(named) + 1 : 0; r < records.size() && firstNumber < 0;
         ++r) {
        const Row &row = records.rows[r];
        if (static_cast<std::size_t>(column) < row.size() && looksLikeNumber(row[static_cast<std::size_t>(column)]))
            firstNumber = static_cast<int>(r);
    }
    const int end = std::min(firstNumber >= 0 ? firstNumber : static_cast<int>(records.size()), kHeaderRows);
    int header = -1;
    for (int r = 0; r < end; ++r) {
        if (hasKnownHeading(records.rows[static_cast<std::size_t>(r)]))
            header = r;
    }
    if (header >= 0 || named >= 0)
        return std::max(header, named);
    if (firstNumber < 0)
        return -1; // no numbers and no headings: a list without a header
    int widest = 0;
    for (int r = 0; r < end; ++r) {
        const Row &row = records.rows[static_cast<std::size_t>(r)];
        // A header names the number column (a first row cut short by a
        // stray quote is a row, not a header).
        if (static_cast<std::size_t>(column) >= row.size() || headerKey(row[static_cast<std::size_t>(column)]).empty())
            continue;
        const int filled = filledCount(row);
        if (filled > widest) {
            widest = filled;
            header = r;
        }
    }
    return header;
}

QString columnsText(int n)
{
    return n == 1 ? QStringLiteral("only 1 column") : QStringLiteral("only %1 columns").arg(n);
}

} // namespace

int wholeRecords(std::string_view sample, bool eof, char delimiter, int max)
{
    return forEachRecord(sample, eof, delimiter, max, [](std::string_view) {});
}

std::string headerKey(std::string_view field)
{
    std::string key;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c == ' ' || c == '_' || c == '-' || c == '.' || c == '\t' || c == '*')
            continue;
        // Blanks that are not ASCII, and a BOM left on the first field.
        if (field.substr(i, 3) == "\xE3\x80\x80" || field.substr(i, 3) == "\xEF\xBB\xBF") {
            i += 2;
            continue;
        }
        if (field.substr(i, 2) == "\xC2\xA0") {
            ++i;
            continue;
        }
        key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return key;
}

Encoding detectEncoding(const QByteArray &sample, bool wholeInput, int *bomLength)
{
    *bomLength = 0;
    if (sample.startsWith("\xEF\xBB\xBF")) {
        *bomLength = 3;
        return Encoding::Utf8;
    }
    // The whole sample decides, not its first bad byte: the encoding that
    // leaves fewer bytes undecoded, UTF-8 when both do equally well.
    const auto *p = reinterpret_cast<const unsigned char *>(sample.constData());
    const unsigned char *const end = p + sample.size();
    const auto undecoded = [&](auto sequence) {
        qsizetype bad = 0;
        for (const unsigned char *q = p; q < end;) {
            if (*q < 0x80) {
                ++q;
                continue;
            }
            const int n = sequence(q, end);
            if (n > 0) {
                q += n;
            } else if (n < 0 && !wholeInput) {
                break; // cut off by the end of the sample
            } else {
                ++bad;
                ++q;
            }
        }
        return bad;
    };
    const qsizetype badUtf8 = undecoded([](const unsigned char *q, const unsigned char *e) {
        const int n = text::utf8Sequence(q, e);
        // A lead byte whose sequence the end of the sample cuts off.
        const int want = *q >= 0xF0 ? 4 : *q >= 0xE0 ? 3 : *q >= 0xC2 ? 2 : 0;
        if (n == 0 && want > 0 && e - q < want) {
            bool prefix = true;
            for (const unsigned char *c = q + 1; c < e; ++c)
                prefix = prefix && (*c & 0xC0) == 0x80;
            if (prefix)
                return -1;
        }
        return n;
    });
    if (badUtf8 == 0)
        return Encoding::Utf8;
    const qsizetype badGb = undecoded(gb18030Sequence);
    return badGb < badUtf8 ? Encoding::Gb18030 : Encoding::Utf8;
}

bool isNumberHeader(QByteArrayView field)
{
    static const std::array<QByteArrayView, 28> kNames = {"公民身份号码",
                                                          "身份证号码",
                                                          "身份证号",
                                                          "证件号码",
                                                          "身份证",
                                                          "证件号",
                                                          "身份号码",
                                                          "公民身份证号码",
                                                          "身份证件号码",
                                                          "公民身份证号",
                                                          "居民身份证号码",
                                                          "居民身份证号",
                                                          "id",
                                                          "idno",
                                                          "idnumber",
                                                          "idnum",
                                                          "idcard",
                                                          "idcardno",
                                                          "idcardnumber",
                                                          "identitynumber",
                                                          "identitycard",
                                                          "identitycardnumber",
                                                          "nationalid",
                                                          "nationalidnumber",
                                                          "citizenid",
                                                          "citizenidnumber",
                                                          "residentid",
                                                          "residentidnumber"};
    const std::string key = headerKey(std::string_view(field.data(), static_cast<std::size_t>(field.size())));
    for (QByteArrayView name : kNames) {
        if (std::string_view(key) == std::string_view(name.data(), static_cast<std::size_t>(name.size())))
            return true;
    }
    return false;
}

bool detectLayout(const QByteArray &utf8Sample, const LayoutRequest &request, ListLayout *layout,
                  LayoutFindings *findings, QString *error)
{
    *findings = LayoutFindings();
    // LF as the input has it; CR LF for CR LF, and for the CR alone of
    // classic Mac files, which today's programs read as CR LF but not all
    // read alone.
    const char *firstEnd = findLineEnd(utf8Sample.constData(), utf8Sample.constData() + utf8Sample.size());
    layout->lineEnd = firstEnd && *firstEnd == '\n' ? "\n" : "\r\n";
    layout->delimiter = request.knownDelimiter >= 0 ? static_cast<char>(request.knownDelimiter)
                                                    : findDelimiter(utf8Sample, request.wholeInput);

    const Records records = splitRecords(utf8Sample, request.wholeInput, layout->delimiter, kLayoutRecords);
    layout->columns = records.empty() ? 1 : columnCount(records.rows.front());
    layout->header = false;
    layout->titleRows = 0;
    layout->column = 0;
    if (records.empty())
        return true;
    const auto rowOf = [&](std::size_t r) {
        const qint64 line = records.lines[r];
        return request.rowOfLine ? request.rowOfLine(line) : line;
    };
    int widest = 0;
    for (const Row &row : records.rows)
        widest = std::max(widest, columnCount(row));

    int header = -1;
    if (request.headerRow > 0) {
        for (std::size_t r = 0; r < records.size() && header < 0; ++r) {
            if (rowOf(r) == request.headerRow)
                header = static_cast<int>(r);
        }
        if (header < 0) {
            *error = QStringLiteral("--header-row %1: row %1 is empty, or past the first %2 rows")
                         .arg(request.headerRow)
                         .arg(records.size());
            return false;
        }
    }

    int column = -1;
    int named = -1; // the row that names the number column
    const QString &option = request.column;
    bool optionIsNumber = false;
    const int optionNumber = option.toInt(&optionIsNumber);
    if (optionIsNumber) {
        if (optionNumber < 1) {
            *error = QStringLiteral("--column %1: columns are counted from 1").arg(option);
            return false;
        }
        if (optionNumber > widest) {
            *error = QStringLiteral("--column %1: the list has %2").arg(option, columnsText(widest));
            return false;
        }
        column = optionNumber - 1;
    } else if (!option.isEmpty()) {
        const std::string wanted = headerKey(option.toStdString());
        const std::size_t from = header >= 0 ? static_cast<std::size_t>(header) : 0;
        const std::size_t to = header >= 0 ? from + 1 : std::min<std::size_t>(records.size(), kHeaderRows);
        for (std::size_t r = from; r < to && column < 0; ++r) {
            const Row &row = records.rows[r];
            for (std::size_t c = 0; c < row.size() && column < 0; ++c) {
                if (headerKey(row[c]) == wanted) {
                    column = static_cast<int>(c);
                    named = static_cast<int>(r);
                }
            }
        }
        if (column < 0) {
            *error = header >= 0 ? QStringLiteral("no column named \"%1\" in row %2").arg(option).arg(request.headerRow)
                                 : QStringLiteral("no column named \"%1\" in the first rows").arg(option);
            return false;
        }
    } else {
        const std::size_t from = header >= 0 ? static_cast<std::size_t>(header) : 0;
        const std::size_t to = header >= 0 ? from + 1 : std::min<std::size_t>(records.size(), kHeaderRows);
        for (std::size_t r = from; r < to && column < 0; ++r) {
            column = findNamedColumn(records.rows[r]);
            if (column >= 0)
                named = static_cast<int>(r);
        }
    }
    if (column < 0) {
        const ColumnGuess guess = findColumnByContent(records, header >= 0 ? static_cast<std::size_t>(header) + 1 : 0);
        if (guess.column < 0 && widest > 1) {
            *error = QStringLiteral("no column holds identity numbers");
            return false;
        }
        column = std::max(guess.column, 0);
        findings->otherColumn = guess.other;
    }
    if (header < 0)
        header = findHeaderAbove(records, column, named);

    layout->column = column;
    if (header < 0) {
        // Without a header, the rows' most common width: a first row cut
        // short (a stray quote) or one with a field too many does not set it.
        std::map<int, int> widths;
        for (const Row &row : records.rows)
            ++widths[columnCount(row)];
        int most = 0;
        for (const auto &[width, rows] : widths) {
            if (rows > most) {
                most = rows;
                layout->columns = width;
            }
        }
        layout->columns = std::max(layout->columns, column + 1);
        return true;
    }
    layout->header = true;
    layout->titleRows = header;
    const Row &headerRow = records.rows[static_cast<std::size_t>(header)];
    layout->columns = columnCount(headerRow);
    findings->headerRow = rowOf(static_cast<std::size_t>(header));
    findings->headerFields = headerRow;
    // A two-row header: a heading of the upper row stands where the lower
    // row has none (a cell merged down over both).
    if (header > 0 && hasKnownHeading(records.rows[static_cast<std::size_t>(header) - 1])) {
        const Row &upper = records.rows[static_cast<std::size_t>(header) - 1];
        for (std::size_t c = 0; c < upper.size(); ++c) {
            if (c >= findings->headerFields.size())
                findings->headerFields.resize(c + 1);
            if (headerKey(findings->headerFields[c]).empty())
                findings->headerFields[c] = upper[c];
        }
    }
    if (static_cast<std::size_t>(column) < findings->headerFields.size())
        findings->headerText = findings->headerFields[static_cast<std::size_t>(column)];
    return true;
}

} // namespace listcheck
