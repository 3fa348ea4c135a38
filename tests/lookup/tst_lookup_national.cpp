// The bundled national table (data/regions.csv) written as the build writes
// sfzq6.mdb, read back through the lookup.

#include "region/lookup/citytable.h"
#include "tests/lookup/lookupfixtures.h"
#include "region/list/regiondatabase.h"

#include <QTest>

using namespace region;
using namespace jet;

class LookupNational : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_db;
    QList<RegionRow> m_rows;

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(readRegionsCsv(QStringLiteral(QUVEXA_REGIONS_CSV), &m_rows, &error), qPrintable(error));
        QVERIFY(!m_rows.isEmpty());
        m_db = fixtures::writeDb(m_dir, QStringLiteral("sfzq6.mdb"), regionDatabase(m_rows));
        QVERIFY(!m_db.isEmpty());
    }

    void query_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("province");
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("county");
        QTest::newRow("110105") << "110105199001011234" << "北京市" << "市辖区" << "朝阳区";
        QTest::newRow("abolished 110104") << "110104198001010011" << "北京市" << "市辖区" << "宣武区";
        // 820000 is the last row; all three keys of this number are 820000.
        QTest::newRow("macao, last row") << "820000200001010000" << "澳门特别行政区" << "澳门特别行政区"
                                         << "澳门特别行政区";
    }
    void query()
    {
        QFETCH(QString, number);
        QFETCH(QString, province);
        QFETCH(QString, city);
        QFETCH(QString, county);
        QStringList databases{m_db};
#ifdef QUVEXA_BUNDLED_MDB
        databases << QStringLiteral(QUVEXA_BUNDLED_MDB);  // as the build bundles it
#endif
        for (const QString &db : databases) {
            const fixtures::Names n = fixtures::query(db, number);
            QCOMPARE(n.province, province);
            QCOMPARE(n.city, city);
            QCOMPARE(n.county, county);
        }
    }

    // Every code of the table finds the name of its first row.
    void everyCode()
    {
        QHash<QString, QString> first;
        for (const RegionRow &row : m_rows) {
            if (!first.contains(row.code))
                first.insert(row.code, row.name);
        }
        LookupStatus status;
        std::unique_ptr<Connection> cn = Connection::open(m_db, &status);
        QVERIFY(cn);
        std::unique_ptr<Recordset> rs = Recordset::open(*cn, QStringLiteral("city"), &status);
        QVERIFY(rs);
        for (auto it = first.cbegin(); it != first.cend(); ++it) {
            const LookupResult r = rs->findFirst(it.key());
            if (r.name != it.value() || r.status != LookupStatus::Found)
                QFAIL(qPrintable(QStringLiteral("%1: got '%2'").arg(it.key(), r.name)));
        }
    }

    // The whole table comes back row for row, in the region list's order.
    void wholeTableInListOrder()
    {
        const CityTable table = readCityTable(m_db);
        QCOMPARE(table.status, LookupStatus::Found);
        QCOMPARE(table.rows.size(), m_rows.size());
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            if (table.rows[i].code != m_rows[i].code || table.rows[i].name != m_rows[i].name)
                QFAIL(qPrintable(QStringLiteral("row %1: %2,%3").arg(i).arg(table.rows[i].code, table.rows[i].name)));
        }
    }
};

QTEST_GUILESS_MAIN(LookupNational)
#include "tst_lookup_national.moc"
