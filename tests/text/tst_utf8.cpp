// The UTF-8 module the list engine and the workbook writer share: which
// bytes are valid, how many characters a text holds, and the text repaired.
#include "text/utf8.h"

#include <QtTest>

#include <string>

namespace {

const QByteArray kReplacement = "\xEF\xBF\xBD"; // U+FFFD

const unsigned char *bytes(const QByteArray &s) { return reinterpret_cast<const unsigned char *>(s.constData()); }

std::string_view view(const QByteArray &s) { return {s.constData(), static_cast<std::size_t>(s.size())}; }

} // namespace

class TestUtf8 : public QObject {
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void repairAppends();
};

void TestUtf8::texts_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("characters"); // -1: not valid UTF-8
    QTest::addColumn<QByteArray>("repaired");

    const QByteArray r = kReplacement;
    QTest::newRow("empty") << QByteArray() << 0 << QByteArray();
    QTest::newRow("ASCII") << QByteArray("id,110105") << 9 << QByteArray("id,110105");
    QTest::newRow("two, three and four bytes")
        << QByteArray("\xC2\xA0张\xF0\x9F\x98\x80") << 3 << QByteArray("\xC2\xA0张\xF0\x9F\x98\x80");
    QTest::newRow("the first and last of each length")
        << QByteArray("\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF") << 6
        << QByteArray("\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF");
    QTest::newRow("the last before the surrogates") << QByteArray("\xED\x9F\xBF") << 1 << QByteArray("\xED\x9F\xBF");
    QTest::newRow("overlong two bytes") << QByteArray("\xC0\xAF") << -1 << r + r;
    QTest::newRow("overlong three bytes") << QByteArray("\xE0\x9F\xBF") << -1 << r + r + r;
    QTest::newRow("overlong four bytes") << QByteArray("\xF0\x8F\xBF\xBF") << -1 << r + r + r + r;
    QTest::newRow("surrogate") << QByteArray("a\xED\xA0\x80z") << -1 << "a" + r + r + r + "z";
    QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << -1 << r + r + r + r;
    QTest::newRow("no lead byte") << QByteArray("\xF5\xFF") << -1 << r + r;
    QTest::newRow("stray continuation") << QByteArray("1\x80"
                                                      "2")
                                        << -1 << "1" + r + "2";
    QTest::newRow("cut off by the end") << QByteArray("张\xE4\xB8") << -1 << "张" + r + r;
    QTest::newRow("cut off by ASCII") << QByteArray("\xE4\xB8,x") << -1 << r + r + ",x";
    QTest::newRow("GB 18030 bytes") << QByteArray("\xD5\xC5\xC8\xFD") << -1 << r + r + r + r;
}

void TestUtf8::texts()
{
    QFETCH(QByteArray, text);
    QFETCH(int, characters);
    QFETCH(QByteArray, repaired);

    QCOMPARE(text::validUtf8(bytes(text), bytes(text) + text.size()), characters >= 0);
    std::size_t counted = 12345;
    QCOMPARE(text::countUtf8Characters(view(text), &counted), characters >= 0);
    QCOMPARE(counted, characters >= 0 ? static_cast<std::size_t>(characters) : std::size_t{12345});

    std::string out;
    text::appendValidUtf8(out, view(text));
    QCOMPARE(QByteArray::fromStdString(out), repaired);
    // What the repair writes is valid, and Qt reads the original the same way
    // when it was.
    QVERIFY(text::validUtf8(reinterpret_cast<const unsigned char *>(out.data()),
                            reinterpret_cast<const unsigned char *>(out.data()) + out.size()));
    if (characters >= 0)
        QCOMPARE(QString::fromUtf8(text).toUcs4().size(), characters);

    // The sequence at each lead byte agrees with validity: a valid text is
    // walked whole by its sequences.
    if (characters >= 0) {
        const unsigned char *p = bytes(text);
        const unsigned char *const end = p + text.size();
        while (p < end) {
            const int n = *p < 0x80 ? 1 : text::utf8Sequence(p, end);
            QVERIFY(n > 0);
            QCOMPARE(n, *p < 0x80 ? 1 : text::utf8Length(*p));
            p += n;
        }
    }
}

// Appending keeps what the string held.
void TestUtf8::repairAppends()
{
    std::string out = "前:";
    text::appendValidUtf8(out,
                          std::string_view("\xFF"
                                           "ok",
                                           3));
    QCOMPARE(QByteArray::fromStdString(out), QByteArray("前:") + kReplacement + "ok");
}

QTEST_GUILESS_MAIN(TestUtf8)
#include "tst_utf8.moc"
