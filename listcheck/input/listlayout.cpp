#include "listcheck/input/listlayout.h"

#include "identity/deepcheck.h"
#include "listcheck/input/csvfields.h"
#include "listcheck/input/fieldscanner.h"
#include "text/utf8.h"

#include <array>
#include <string>
#include <vector>

namespace listcheck {
namespace {

// Rows looked at to decide the layout.
constexpr int kSampleRows = 200;

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

// The sample's first rows as fields, read as the chunk checker reads them.
Rows splitRows(const QByteArray &sample, char delimiter, int maxRows)
{
    const CsvScanner scanner(delimiter);
    Rows rows;
    std::string_view rest(sample.constData(), static_cast<std::size_t>(sample.size()));
    while (!rest.empty() && rows.size() < static_cast<std::size_t>(maxRows)) {
        Row &row = rows.emplace_back();
        std::size_t next = 0;
        row.resize(scanner.split(rest, row, StrayText::AsItStands, &next));
        rest.remove_prefix(next);
    }
    return rows;
}

bool looksLikeNumber(std::string_view field)
{
    using identity::Verdict;
    const identity::DeepResult r = identity::deepCheck(field, 0, nullptr);
    return r.verdict != Verdict::Blank && r.verdict != Verdict::BadLength && r.verdict != Verdict::BadCharacter;
}

int columnCount(const Row &row) { return static_cast<int>(row.size()); }

// The delimiter that splits the first row into the most fields and the most
// of the other rows into the same number of fields; 0 (plain lines) when
// none splits the first row, but ',' for a list that starts with a quote
// (one quoted column is still CSV). knownDelimiter, when 0 or more, is it.
char findDelimiter(const QByteArray &sample, int knownDelimiter)
{
    if (knownDelimiter >= 0)
        return static_cast<char>(knownDelimiter);
    char delimiter = 0;
    int bestScore = 0;
    for (char d : {',', ';', '\t'}) {
        const Rows rows = splitRows(sample, d, 50);
        if (rows.empty() || rows.front().size() < 2)
            continue;
        int score = 0;
        for (const Row &r : rows)
            score += r.size() == rows.front().size() ? 1 : 0;
        if (static_cast<std::size_t>(score) * 2 >= rows.size() && score > bestScore) {
            bestScore = score;
            delimiter = d;
        }
    }
    if (delimiter == 0 && sample.startsWith('"'))
        delimiter = ',';
    return delimiter;
}

// The first column whose header names identity numbers, or -1.
int findNamedColumn(const Row &first)
{
    for (int i = 0; i < columnCount(first); ++i) {
        const std::string &field = first[static_cast<std::size_t>(i)];
        if (isNumberHeader(QByteArrayView(field.data(), static_cast<qsizetype>(field.size()))))
            return i;
    }
    return -1;
}

// The column --column names: a 1-based number (the first row is a header
// when a column is named by its header, or when it holds no number where
// later rows do), or a header name. named is the column named by header.
bool findOptionColumn(const Rows &rows, const QString &column, int named, ListLayout *layout, QString *error)
{
    const Row &first = rows.front();
    bool isNumber = false;
    const int n = column.toInt(&isNumber);
    if (isNumber) {
        if (n < 1) {
            *error = QStringLiteral("--column %1: columns are counted from 1").arg(column);
            return false;
        }
        if (n > columnCount(first)) {
            *error = first.size() == 1
                ? QStringLiteral("--column %1: the list has only 1 column").arg(column)
                : QStringLiteral("--column %1: the list has only %2 columns").arg(column).arg(columnCount(first));
            return false;
        }
        const auto c = static_cast<std::size_t>(n - 1);
        layout->column = n - 1;
        layout->header = named >= 0 || (rows.size() > 1 && c < first.size() && !looksLikeNumber(first[c]));
        if (layout->header && named < 0) {
            bool later = false;
            for (std::size_t r = 1; r < rows.size() && !later; ++r)
                later = c < rows[r].size() && looksLikeNumber(rows[r][c]);
            layout->header = later;
        }
        return true;
    }
    const std::string wanted = headerKey(column.toStdString());
    for (int i = 0; i < columnCount(first); ++i) {
        if (headerKey(first[static_cast<std::size_t>(i)]) == wanted) {
            layout->column = i;
            layout->header = true;
            return true;
        }
    }
    *error = QStringLiteral("no column named \"%1\" in the first row").arg(column);
    return false;
}

// By content: the column holding the most numbers after the first row (the
// first row too when there is only one); the first row is a header when it
// holds no number there. A single column needs no numbers.
bool findColumnByContent(const Rows &rows, ListLayout *layout, QString *error)
{
    const Row &first = rows.front();
    const std::size_t columns = first.size();
    std::vector<int> hits(columns, 0);
    for (std::size_t r = rows.size() > 1 ? 1 : 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < columns && c < rows[r].size(); ++c)
            hits[c] += looksLikeNumber(rows[r][c]) ? 1 : 0;
    }
    int best = -1;
    for (std::size_t c = 0; c < columns; ++c) {
        if (hits[c] > 0 && (best < 0 || hits[c] > hits[static_cast<std::size_t>(best)]))
            best = static_cast<int>(c);
    }
    if (best < 0) {
        if (columns == 1)
            return true;
        *error = QStringLiteral("no column holds identity numbers");
        return false;
    }
    layout->column = best;
    layout->header = rows.size() > 1 && !looksLikeNumber(first[static_cast<std::size_t>(best)]);
    return true;
}

} // namespace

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

bool detectLayout(const QByteArray &utf8Sample, const QString &column, ListLayout *layout, QString *error,
                  int knownDelimiter)
{
    // LF as the input has it; CR LF for CR LF, and for the CR alone of
    // classic Mac files, which today's programs read as CR LF but not all
    // read alone.
    const char *firstEnd = findLineEnd(utf8Sample.constData(), utf8Sample.constData() + utf8Sample.size());
    layout->lineEnd = firstEnd && *firstEnd == '\n' ? "\n" : "\r\n";
    layout->delimiter = findDelimiter(utf8Sample, knownDelimiter);

    const Rows rows = splitRows(utf8Sample, layout->delimiter, kSampleRows);
    layout->columns = rows.empty() ? 1 : columnCount(rows.front());
    layout->header = false;
    layout->column = 0;
    if (rows.empty())
        return true;
    const int named = findNamedColumn(rows.front());
    if (!column.isEmpty())
        return findOptionColumn(rows, column, named, layout, error);
    if (named >= 0) {
        layout->column = named;
        layout->header = true;
        return true;
    }
    return findColumnByContent(rows, layout, error);
}

} // namespace listcheck
