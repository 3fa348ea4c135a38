#include "listcheck/input/listlayout.h"

#include "identity/deepcheck.h"
#include "listcheck/input/csvfields.h"

#include <QList>

#include <array>

namespace listcheck {
namespace {

// Rows looked at to decide the layout.
constexpr int kSampleRows = 200;

using Row = QList<QByteArray>;

// Splits the sample into rows of unquoted fields, by the same rules the
// chunk checker reads with.
QList<Row> splitRows(const QByteArray &sample, char delimiter, int maxRows)
{
    QList<Row> rows;
    const char *p = sample.constData();
    const char *const end = p + sample.size();
    while (p < end && rows.size() < maxRows) {
        Row row;
        for (;;) {
            QByteArray field;
            const char *close = nullptr;
            if (delimiter && p < end && *p == '"') {
                if (closeQuotedField(p, end, end, true, delimiter, &close) != QuoteClose::Closed) {
                    const char *e = findLineEnd(p, end);
                    row.append(QByteArray(p + 1, (e ? e : end) - (p + 1)));
                    p = e ? pastLineEnd(e, end, true) : end;
                    break;
                }
                field = QByteArray(p + 1, close - (p + 1)).replace("\"\"", "\"");
                p = close + 1;
            }
            const char *s = p;
            while (p < end && !isLineEndByte(*p) && (delimiter == 0 || *p != delimiter))
                ++p;
            field += QByteArray(s, p - s);
            row.append(field);
            if (p < end && delimiter && *p == delimiter) {
                ++p;
                continue;
            }
            if (p < end)
                p = pastLineEnd(p, end, true);
            break;
        }
        rows.append(row);
    }
    return rows;
}

bool looksLikeNumber(const QByteArray &field)
{
    using identity::Verdict;
    const identity::DeepResult r =
        identity::deepCheck(std::string_view(field.constData(), static_cast<std::size_t>(field.size())), 0, nullptr);
    return r.verdict != Verdict::Blank && r.verdict != Verdict::BadLength && r.verdict != Verdict::BadCharacter;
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
        const int n = utf8Sequence(q, e);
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

    // The delimiter that splits the first row into the most fields and the
    // most of the other rows into the same number of fields.
    layout->delimiter = knownDelimiter >= 0 ? static_cast<char>(knownDelimiter) : 0;
    int bestScore = 0;
    for (char d : {',', ';', '\t'}) {
        if (knownDelimiter >= 0)
            break;
        const QList<Row> rows = splitRows(utf8Sample, d, 50);
        if (rows.isEmpty() || rows.first().size() < 2)
            continue;
        int score = 0;
        for (const Row &r : rows)
            score += r.size() == rows.first().size() ? 1 : 0;
        if (score * 2 >= rows.size() && score > bestScore) {
            bestScore = score;
            layout->delimiter = d;
        }
    }
    // One quoted column is still CSV.
    if (knownDelimiter < 0 && layout->delimiter == 0 && utf8Sample.startsWith('"'))
        layout->delimiter = ',';

    const QList<Row> rows = splitRows(utf8Sample, layout->delimiter, kSampleRows);
    layout->columns = rows.isEmpty() ? 1 : int(rows.first().size());
    layout->header = false;
    layout->column = 0;
    if (rows.isEmpty())
        return true;
    const Row &first = rows.first();

    int named = -1;
    for (int i = 0; i < first.size(); ++i) {
        if (isNumberHeader(first.at(i))) {
            named = i;
            break;
        }
    }

    if (!column.isEmpty()) {
        bool isNumber = false;
        const int n = column.toInt(&isNumber);
        if (isNumber) {
            if (n < 1) {
                *error = QStringLiteral("--column %1: columns are counted from 1").arg(column);
                return false;
            }
            if (n > first.size()) {
                *error = first.size() == 1
                    ? QStringLiteral("--column %1: the list has only 1 column").arg(column)
                    : QStringLiteral("--column %1: the list has only %2 columns").arg(column).arg(first.size());
                return false;
            }
            layout->column = n - 1;
            layout->header =
                named >= 0 || (rows.size() > 1 && n - 1 < first.size() && !looksLikeNumber(first.at(n - 1)));
            // A first row that holds no number where later rows do is a header.
            if (layout->header && named < 0) {
                bool later = false;
                for (qsizetype r = 1; r < rows.size() && !later; ++r)
                    later = n - 1 < rows.at(r).size() && looksLikeNumber(rows.at(r).at(n - 1));
                layout->header = later;
            }
            return true;
        }
        const std::string wanted = headerKey(column.toStdString());
        for (int i = 0; i < first.size(); ++i) {
            if (headerKey(first.at(i).toStdString()) == wanted) {
                layout->column = i;
                layout->header = true;
                return true;
            }
        }
        *error = QStringLiteral("no column named \"%1\" in the first row").arg(column);
        return false;
    }

    if (named >= 0) {
        layout->column = named;
        layout->header = true;
        return true;
    }

    // By content: the column holding the most numbers after the first row
    // (the first row too when there is only one).
    const int columns = int(first.size());
    QList<int> hits(columns, 0);
    for (qsizetype r = rows.size() > 1 ? 1 : 0; r < rows.size(); ++r) {
        for (int c = 0; c < columns && c < rows.at(r).size(); ++c)
            hits[c] += looksLikeNumber(rows.at(r).at(c)) ? 1 : 0;
    }
    int best = -1;
    for (int c = 0; c < columns; ++c) {
        if (hits[c] > 0 && (best < 0 || hits[c] > hits[best]))
            best = c;
    }
    if (best < 0) {
        if (columns == 1)
            return true;
        *error = QStringLiteral("no column holds identity numbers");
        return false;
    }
    layout->column = best;
    layout->header = rows.size() > 1 && !looksLikeNumber(first.at(best));
    return true;
}

} // namespace listcheck
