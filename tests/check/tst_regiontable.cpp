// The region table in memory answers every key exactly as the window's
// lookup does: first row wins, NULL names, codes that are not six digits.
// The table built into the program answers as the bundled file read, and
// only for that file.

#include "region/lookup/citytable.h"
#include "region/lookup/regionlookup.h"
#include "region/table/bundledtable.h"
#include "region/table/regiontable.h"
#include "tests/support/cityfixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using region::LookupStatus;
using region::RegionTable;

class TestRegionTable : public QObject {
    Q_OBJECT

private slots:
    void sameAnswersAsLookup_data();
    void sameAnswersAsLookup();
    void unreadable();
    void containsEveryCode();
    void builtInTableOnlyForTheBundledFile();

private:
    QTemporaryDir m_dir;
};

void TestRegionTable::sameAnswersAsLookup_data()
{
    QTest::addColumn<QString>("db");
    QTest::addColumn<QStringList>("keys");

    using jet::Cell;
    const auto t = [](const char *s) -> Cell { return QString::fromUtf8(s); };
    // Codes wider than six characters, as a hand-edited table may hold.
    const testsupport::CityRows rows{
        {t("110000"), t("北京市")},  {t("110105"), t("朝阳区")},    {t("110105"), t("第二行")},
        {t("120101"), std::nullopt}, {t("120101"), t("NULL 之后")}, {t("11010"), t("五位")},
        {t("1101050"), t("七位")},   {t(" 13000"), t("空格")},      {t("１４００００"), t("全角")},
        {std::nullopt, t("无代码")}, {t("999999"), t("")}};
    const QString fixture = m_dir.filePath(QStringLiteral("fixture.mdb"));
    QVERIFY(testsupport::writeCityDatabase(fixture, rows, {.codeLength = 8, .nameLength = 60}));
    QTest::newRow("fixture") << fixture << QStringList{QStringLiteral("110000"), QStringLiteral("110105"),
                                                       QStringLiteral("120101"), QStringLiteral("110100"),
                                                       QStringLiteral("011010"), QStringLiteral("110105"),
                                                       QStringLiteral("013000"), QStringLiteral("140000"),
                                                       QStringLiteral("999999"), QStringLiteral("000000")};

#ifdef BUNDLED_MDB
    // Every code of the national table, and the codes around each.
    const region::CityTable national = region::readCityTable(QStringLiteral(BUNDLED_MDB));
    QCOMPARE(national.status, LookupStatus::Found);
    QStringList keys;
    for (const region::CityRow &row : national.rows) {
        const int code = row.code.toInt();
        keys << row.code << QStringLiteral("%1").arg(code + 1, 6, 10, QLatin1Char('0'));
    }
    QTest::newRow("national") << QStringLiteral(BUNDLED_MDB) << keys;
#endif
}

void TestRegionTable::sameAnswersAsLookup()
{
    QFETCH(QString, db);
    QFETCH(QStringList, keys);

    LookupStatus status = LookupStatus::Unreadable;
    const RegionTable table = RegionTable::read(db, &status);
    QCOMPARE(status, LookupStatus::Found);

    LookupStatus openStatus = LookupStatus::Unreadable;
    const auto cn = region::Connection::open(db, &openStatus);
    QVERIFY(cn);
    const auto rs = region::Recordset::open(*cn, QStringLiteral("city"), &openStatus);
    QVERIFY(rs);
    for (const QString &key : keys) {
        const region::LookupResult lookup = rs->findFirst(key);
        const RegionTable::Found found = table.find(QStringView(key));
        QVERIFY2(found.found == (lookup.status == LookupStatus::Found), qPrintable(key));
        QCOMPARE(QString::fromUtf8(found.name.data(), qsizetype(found.name.size())), lookup.name);
        QCOMPARE(table.contains(key.toUInt()), found.found);
    }
}

void TestRegionTable::unreadable()
{
    LookupStatus status = LookupStatus::Found;
    const RegionTable table = RegionTable::read(m_dir.filePath(QStringLiteral("missing.mdb")), &status);
    QCOMPARE(status, LookupStatus::Unreadable);
    QCOMPARE(table.size(), 0);
    QVERIFY(!table.find(110105u).found);
}

void TestRegionTable::containsEveryCode()
{
    // Codes at the edges of a block's two words of bits (0, 63, 64, 99),
    // blocks side by side and apart, a repeated code, and rows no key
    // matches: contains() answers as find() for every code and beyond.
    QList<region::CityRow> rows;
    for (const char *code : {"110000", "110063", "110064", "110099", "110100", "110163", "999999", "000000", "110063",
                             "11006", "1100640", "１１０２００"})
        rows.append({QString::fromUtf8(code), QStringLiteral("x"), false});
    const RegionTable table = RegionTable::fromRows(rows);
    QCOMPARE(table.size(), 8);
    int found = 0;
    for (std::uint32_t code = 0; code < RegionTable::kCodes + 100; ++code) {
        if (table.contains(code) != table.find(code).found)
            QFAIL(qPrintable(QString::number(code)));
        found += table.contains(code);
    }
    QCOMPARE(found, 8);
    QVERIFY(!RegionTable().contains(110000));
}

void TestRegionTable::builtInTableOnlyForTheBundledFile()
{
#ifndef BUNDLED_MDB
    QSKIP("the bundled database is not built");
#else
    const QString bundled = QStringLiteral(BUNDLED_MDB);
    LookupStatus readStatus = LookupStatus::Unreadable;
    LookupStatus builtInStatus = LookupStatus::Unreadable;
    const RegionTable read = RegionTable::read(bundled, &readStatus);
    const RegionTable builtIn = region::readRegionTable(bundled, &builtInStatus);
    QCOMPARE(readStatus, LookupStatus::Found);
    QCOMPARE(builtInStatus, LookupStatus::Found);
    QCOMPARE(builtIn.size(), read.size());
    for (std::uint32_t code = 0; code < RegionTable::kCodes; ++code) {
        const RegionTable::Found a = builtIn.find(code), b = read.find(code);
        if (a.found != b.found || a.nameIsNull != b.nameIsNull || a.name != b.name)
            QFAIL(qPrintable(QString::number(code)));
    }

    // The same size, one byte of the header changed: read, and refused,
    // not answered from the built-in table.
    QFile file(bundled);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    bytes[4] = 'X'; // "Standard Jet DB"
    const QString changed = m_dir.filePath(QStringLiteral("changed.mdb"));
    QFile out(changed);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
    out.close();
    LookupStatus status = LookupStatus::Found;
    QCOMPARE(region::readRegionTable(changed, &status).size(), 0);
    QVERIFY(status != LookupStatus::Found);
#endif
}

QTEST_GUILESS_MAIN(TestRegionTable)
#include "tst_regiontable.moc"
