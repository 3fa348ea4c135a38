// The CSV field reader on the rows where its rules are subtle: each row read
// field by field with the sixteen- and the eight-byte scan, and split into
// its fields' text as the cold readers take it.

#include "listcheck/input/fieldscanner.h"

#include <QTest>

#include <string>
#include <vector>

namespace {

using listcheck::CsvField;
using listcheck::CsvRow;
using listcheck::CsvScanner;
using listcheck::StrayText;

struct Read {
    QByteArrayList fields;
    CsvRow row;
};

template <bool kWide> Read readRow(const CsvScanner &scanner, const QByteArray &text)
{
    Read read;
    std::string scratch;
    read.row =
        scanner.readRow<kWide>(text.constData(), text.constData() + text.size(), [&](int index, const CsvField &f) {
            QCOMPARE(index, read.fields.size());
            const std::string_view t = f.text(scratch);
            read.fields.append(QByteArray(t.data(), static_cast<qsizetype>(t.size())));
        });
    return read;
}

QByteArrayList split(const CsvScanner &scanner, const QByteArray &text, StrayText stray, qsizetype *next)
{
    std::vector<std::string> fields(1, "left from an earlier row");
    std::size_t at = 0;
    const std::size_t n =
        scanner.split(std::string_view(text.constData(), static_cast<std::size_t>(text.size())), fields, stray, &at);
    *next = static_cast<qsizetype>(at);
    QByteArrayList out;
    for (std::size_t i = 0; i < n; ++i)
        out.append(QByteArray::fromStdString(fields[i]));
    return out;
}

} // namespace

class TestFieldScanner : public QObject {
    Q_OBJECT

private slots:
    void rows_data();
    void rows();
};

void TestFieldScanner::rows_data()
{
    QTest::addColumn<char>("delimiter");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArrayList>("fields");    // as the chunk checker reads them
    QTest::addColumn<QByteArrayList>("unescaped"); // a stray field's doubled quotes made single
    QTest::addColumn<int>("end");                  // where the row's text ends
    QTest::addColumn<int>("next");                 // where the next row begins
    QTest::addColumn<int>("lineEnds");
    QTest::addColumn<bool>("stray");
    QTest::addColumn<bool>("undecodable");

    const auto row = [](const char *name, char d, const QByteArray &text, const QByteArrayList &fields, int end,
                        int next, int lineEnds, const QByteArrayList &unescaped = {}, bool stray = false,
                        bool undecodable = false) {
        QTest::newRow(name) << d << text << fields << (unescaped.isEmpty() ? fields : unescaped) << end << next
                            << lineEnds << stray << undecodable;
    };
    row("fields past the sixteen- and eight-byte steps", ',', "0123456789abcdefghij,中文中文中文中文,x\nnext",
        {"0123456789abcdefghij", "中文中文中文中文", "x"}, 47, 48, 1);
    row("empty last field", ',', "a,b,\n", {"a", "b", ""}, 4, 5, 1);
    row("empty text: one empty field", ',', "", {""}, 0, 0, 0);
    row("delimiter inside quotes", ';', "\"a;b\";c\n", {"a;b", "c"}, 7, 8, 1);
    row("doubled quotes", ',', "\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}, 14, 14, 0);
    row("text after the closing quote, its quotes plain", ',', "\"ab\"c\"d,e\n", {"abc\"d", "e"}, 9, 10, 1);
    row("quote inside an unquoted field", ',', "12\" screen,x\n", {"12\" screen", "x"}, 12, 13, 1);
    row("stray quote: the rest of the line", ',', "a,\"b\"\"c,d\nnext", {"a", "b\"\"c,d"}, 9, 10, 1, {"a", "b\"c,d"},
        true);
    row("quoted line break closed by a delimiter", ',', "\"a\nb\",c\r\n", {"a\nb", "c"}, 7, 9, 2);
    row("quoted line break with text after the quote: stray", ',', "x,\"a\nb\"c,d\n", {"x", "a"}, 4, 5, 1, {}, true);
    row("CR LF inside quotes", '\t', "\"a\r\nb\"\tc\r\n", {"a\r\nb", "c"}, 8, 10, 2);
    row("CR alone ends the row", ',', "a,b\rc", {"a", "b"}, 3, 4, 1);
    row("CR LF is one line end", ',', "a,b\r\nc", {"a", "b"}, 3, 5, 1);
    row("CR at the end of the data", ',', "a\r", {"a"}, 1, 2, 1);
    row("undecodable bytes, quoted or not", ',', "a\xff,\"\xe4\xb8\",b\n", {"a\xff", "\xe4\xb8", "b"}, 9, 10, 1, {},
        false, true);
    row("plain lines: quotes and commas are text", '\0', "\"a,b\" c\nd", {"\"a,b\" c"}, 7, 8, 1);

    // A NUL byte is an ordinary character: it neither ends a field nor a
    // row, nor stands for the delimiter of plain lines (whose byte is 0).
    const QByteArray zero(1, '\0');
    for (int at : {0, 1, 7, 8, 15, 16, 17}) {
        const QByteArray before(at, 'a');
        const QByteArray field = before + zero + "b";
        QTest::addRow("NUL at offset %d", at)
            << ',' << field + ",c\nnext" << QByteArrayList{field, "c"} << QByteArrayList{field, "c"}
            << int(field.size()) + 2 << int(field.size()) + 3 << 1 << false << false;
        QTest::addRow("NUL at offset %d of a plain line", at)
            << '\0' << field + ",c\nnext" << QByteArrayList{field + ",c"} << QByteArrayList{field + ",c"}
            << int(field.size()) + 2 << int(field.size()) + 3 << 1 << false << false;
    }
    row("NUL inside quotes and after a multi-byte character", ';', "\"x" + zero + ";\";中" + zero + "\n",
        {"x" + zero + ";", "中" + zero}, 10, 11, 1);
    row("NUL bytes only", ',', zero + zero + "," + zero, {zero + zero, zero}, 4, 4, 0);
}

void TestFieldScanner::rows()
{
    QFETCH(char, delimiter);
    QFETCH(QByteArray, text);
    QFETCH(QByteArrayList, fields);
    QFETCH(QByteArrayList, unescaped);
    QFETCH(int, end);
    QFETCH(int, next);
    QFETCH(int, lineEnds);
    QFETCH(bool, stray);
    QFETCH(bool, undecodable);

    const CsvScanner scanner(delimiter);
    for (const Read &read : {readRow<true>(scanner, text), readRow<false>(scanner, text)}) {
        QCOMPARE(read.fields, fields);
        QCOMPARE(read.row.fields, fields.size());
        QCOMPARE(read.row.end - text.constData(), end);
        QCOMPARE(read.row.next - text.constData(), next);
        QCOMPARE(static_cast<int>(read.row.lineEnds), lineEnds);
        QCOMPARE(read.row.strayQuote != nullptr, stray);
        QCOMPARE(read.row.undecodable, undecodable);
    }
    qsizetype at = -1;
    QCOMPARE(split(scanner, text, StrayText::AsItStands, &at), fields);
    QCOMPARE(at, next);
    QCOMPARE(split(scanner, text, StrayText::Unescaped, &at), unescaped);
}

QTEST_GUILESS_MAIN(TestFieldScanner)
#include "tst_fieldscanner.moc"
