// The region table in memory answers every key exactly as the window's
// lookup does: first row wins, NULL names, codes that are not six digits.

#include "region/lookup/citytable.h"
#include "region/writer/mdbwriter.h"
#include "region/lookup/regionlookup.h"
#include "region/table/regiontable.h"

#include <QTemporaryDir>
#include <QTest>

using region::LookupStatus;
using region::RegionTable;

class TestRegionTable : public QObject
{
    Q_OBJECT

private slots:
    void sameAnswersAsLookup_data();
    void sameAnswersAsLookup();
    void unreadable();

private:
    QTemporaryDir m_dir;
};

void TestRegionTable::sameAnswersAsLookup_data()
{
    QTest::addColumn<QString>("db");
    QTest::addColumn<QStringList>("keys");

    using jet::Cell;
    const auto t = [](const char *s) -> Cell { return QString::fromUtf8(s); };
    jet::TableSpec city{QStringLiteral("city"),
                           {{QStringLiteral("code"), 8}, {QStringLiteral("name"), 60}},
                           {{t("110000"), t("北京市")},
                            {t("110105"), t("朝阳区")},
                            {t("110105"), t("第二行")},
                            {t("120101"), std::nullopt},
                            {t("120101"), t("NULL 之后")},
                            {t("11010"), t("五位")},
                            {t("1101050"), t("七位")},
                            {t(" 13000"), t("空格")},
                            {t("１４００００"), t("全角")},
                            {std::nullopt, t("无代码")},
                            {t("999999"), t("")}}};
    const QString fixture = m_dir.filePath(QStringLiteral("fixture.mdb"));
    QVERIFY(jet::writeDatabaseFile(fixture, jet::DatabaseSpec{jet::Version::Jet4, 936, {city}, 946684800}));
    QTest::newRow("fixture") << fixture
                             << QStringList{QStringLiteral("110000"), QStringLiteral("110105"),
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

QTEST_GUILESS_MAIN(TestRegionTable)
#include "tst_regiontable.moc"
