// Region keys taken from an identity number text.

#include "region/lookup/regionlookup.h"

#include <QTest>

class LookupKeys : public QObject {
    Q_OBJECT
private slots:
    void keys_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("province");
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("county");
        QTest::newRow("18 digits") << "110105199001011234" << "110000" << "110100" << "110105";
        QTest::newRow("6 digits") << "123456" << "120000" << "123400" << "123456";
        QTest::newRow("15 digits") << "440301900101123" << "440000" << "440300" << "440301";
        QTest::newRow("one char") << "1" << "10000" << "100" << "1";
        QTest::newRow("five chars") << "12345" << "120000" << "123400" << "12345";
        QTest::newRow("empty") << "" << "0000" << "00" << "";
        QTest::newRow("not digits") << "ab" << "ab0000" << "ab00" << "ab";
    }
    void keys()
    {
        QFETCH(QString, number);
        QFETCH(QString, province);
        QFETCH(QString, city);
        QFETCH(QString, county);
        QCOMPARE(region::provinceKey(number), province);
        QCOMPARE(region::cityKey(number), city);
        QCOMPARE(region::countyKey(number), county);
    }

    void describeEveryStatus()
    {
        using S = region::LookupStatus;
        QSet<QString> seen;
        for (S s : {S::Found, S::NotFound, S::Unreadable, S::NoTable, S::NoColumns}) {
            const QString text = region::describe(s);
            QVERIFY(!text.isEmpty());
            seen.insert(text);
        }
        QCOMPARE(seen.size(), 5);  // each status says something different
    }
};

QTEST_GUILESS_MAIN(LookupKeys)
#include "tst_lookup_keys.moc"
