#include "listcheck/listlayout.h"

#include "identity/deepcheck.h"
#include "listcheck/csvfields.h"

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
        const char *rowStart = p;
        for (;;) {
            QByteArray field;
            if (delimiter && p < end && *p == '"' && opensField(p, rowStart, delimiter)) {
                const char *close = findClosingQuote(p + 1, end);
                if (!close) {
                    const char *nl = findByte(p, end, '\n');
                    field = QByteArray(p + 1, (nl ? nl : end) - (p + 1));
                    if (field.endsWith('\r'))
                        field.chop(1);
                    row.append(field);
                    p = nl ? nl + 1 : end;
                    break;
                }
                field = QByteArray(p + 1, close - (p + 1)).replace("\"\"", "\"");
                p = close + 1;
            }
            const char *s = p;
            while (p < end && *p != '\n' && (delimiter == 0 || *p != delimiter))
                ++p;
            field += QByteArray(s, p - s);
            if (p < end && *p == delimiter && delimiter) {
                row.append(field);
                ++p;
                continue;
            }
            if (field.endsWith('\r'))
                field.chop(1);
            row.append(field);
            if (p < end)
                ++p;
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

QByteArray headerKey(QByteArrayView field)
{
    QByteArray key;
    for (char c : field) {
        if (c == ' ' || c == '_' || c == '-' || c == '.' || c == '\t')
            continue;
        key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    // Blanks that are not ASCII, and a BOM left on the first field.
    key.replace("\xE3\x80\x80", "").replace("\xC2\xA0", "").replace("\xEF\xBB\xBF", "");
    return key;
}

} // namespace

Encoding detectEncoding(const QByteArray &sample, bool wholeInput, int *bomLength)
{
    *bomLength = 0;
    if (sample.startsWith("\xEF\xBB\xBF")) {
        *bomLength = 3;
        return Encoding::Utf8;
    }
    if (validUtf8Prefix(sample, wholeInput))
        return Encoding::Utf8;
    if (validGb18030Prefix(sample, wholeInput))
        return Encoding::Gb18030;
    return Encoding::Utf8;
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
    const QByteArray key = headerKey(field);
    for (QByteArrayView name : kNames) {
        if (key == name)
            return true;
    }
    return false;
}

bool detectLayout(const QByteArray &utf8Sample, const QString &column, ListLayout *layout, QString *error,
                  int knownDelimiter)
{
    const qsizetype firstNl = utf8Sample.indexOf('\n');
    layout->lineEnd = (firstNl > 0 && utf8Sample.at(firstNl - 1) == '\r') || firstNl < 0 ? "\r\n" : "\n";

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
        const QByteArray wanted = headerKey(column.toUtf8());
        for (int i = 0; i < first.size(); ++i) {
            if (headerKey(first.at(i)) == wanted) {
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
        *error = QStringLiteral("no column holds identity numbers; name it with --column");
        return false;
    }
    layout->column = best;
    layout->header = rows.size() > 1 && !looksLikeNumber(first.at(best));
    return true;
}

} // namespace listcheck
