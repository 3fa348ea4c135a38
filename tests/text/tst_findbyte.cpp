#include <QTest>

#include "text/findbyte.h"

#include <string>

// The byte finder against the obvious loop: every length across the 16- and
// 64-byte blocks and their tails, at every start alignment, the byte at
// every place, once or twice, with bytes that are negative as char.
class TestFindByte : public QObject {
    Q_OBJECT
private slots:
    void agreesWithALoop_data();
    void agreesWithALoop();
};

namespace {

const char *byLoop(const char *p, const char *end, char c)
{
    for (; p < end; ++p) {
        if (*p == c)
            return p;
    }
    return nullptr;
}

} // namespace

void TestFindByte::agreesWithALoop_data()
{
    QTest::addColumn<char>("needle");
    QTest::addColumn<char>("filler");
    QTest::newRow("quote in digits") << '"' << '7';
    QTest::newRow("NUL in text") << '\0' << 'x';
    QTest::newRow("high byte in high bytes") << '\xE4' << '\xB8';
    QTest::newRow("line feed in NULs") << '\n' << '\0';
}

void TestFindByte::agreesWithALoop()
{
    QFETCH(char, needle);
    QFETCH(char, filler);
    std::string buffer(160 + 16, filler);
    for (std::size_t offset = 0; offset < 16; ++offset) {
        for (std::size_t length = 0; length <= 160; ++length) {
            const char *p = buffer.data() + offset;
            const char *end = p + length;
            QCOMPARE(text::findByte(p, end, needle), nullptr);
            for (std::size_t at = 0; at < length; ++at) {
                buffer[offset + at] = needle;
                for (std::size_t second : {at, at + 1, at + 17, at + 63}) {
                    if (second < length)
                        buffer[offset + second] = needle;
                    const char *want = byLoop(p, end, needle);
                    if (text::findByte(p, end, needle) != want)
                        QFAIL(qPrintable(QStringLiteral("offset %1 length %2 at %3 second %4")
                                             .arg(offset)
                                             .arg(length)
                                             .arg(at)
                                             .arg(second)));
                    if (second < length && second != at)
                        buffer[offset + second] = filler;
                }
                buffer[offset + at] = filler;
            }
        }
    }
    // An empty or reversed range is searched for nothing.
    QCOMPARE(text::findByte(buffer.data() + 5, buffer.data() + 5, filler), nullptr);
    QCOMPARE(text::findByte(buffer.data() + 6, buffer.data() + 5, filler), nullptr);
}

QTEST_APPLESS_MAIN(TestFindByte)
#include "tst_findbyte.moc"
