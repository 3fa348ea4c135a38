// Lookups on tables the writer makes, in both Jet 4 and Jet 3 (code page
// 936): which row a key finds, how its name comes back, and that the
// handles are closed afterwards.

#include "region/lookup/citytable.h"
#include "tests/lookup/lookupfixtures.h"

#include <QTest>

using namespace region;
using namespace jet;
using fixtures::t;

Q_DECLARE_METATYPE(jet::Version)

class LookupTables : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;

    QString db(const char *name, Version format, const QList<TableSpec> &tables)
    {
        const QString file = QString::fromLatin1(name) + (format == Version::Jet3 ? "-jet3.mdb" : "-jet4.mdb");
        return fixtures::writeDb(m_dir, file, DatabaseSpec{format, 936, tables});
    }

    static void addFormats()
    {
        QTest::addColumn<Version>("format");
        QTest::newRow("jet4") << Version::Jet4;
        QTest::newRow("jet3") << Version::Jet3;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void numberToNames_data()
    {
        QTest::addColumn<Version>("format");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("province");
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("county");
        for (Version f : {Version::Jet4, Version::Jet3}) {
            const char *tag = f == Version::Jet4 ? "jet4" : "jet3";
            QTest::addRow("%s 110105 number", tag) << f << "110105199001011234" << "北京市" << "市辖区" << "朝阳区";
            QTest::addRow("%s 123456", tag) << f << "123456" << "省甲" << "市乙" << "县丙";
            // A text shorter than a key: "1" looks up 10000, 100 and 1.
            QTest::addRow("%s short text", tag) << f << "1" << "短省" << "短市" << "短县";
            QTest::addRow("%s no county row", tag) << f << "110199" << "北京市" << "市辖区" << "";
            QTest::addRow("%s nothing", tag) << f << "990101" << "" << "" << "";
        }
    }
    void numberToNames()
    {
        QFETCH(Version, format);
        QFETCH(QString, number);
        QFETCH(QString, province);
        QFETCH(QString, city);
        QFETCH(QString, county);
        // Codes ending in 0000 and 00 stand beside full county codes; the
        // keys must not match by prefix.
        const QString path = db("keys", format, {fixtures::cityTable({
            {t("110000"), t("北京市")}, {t("110100"), t("市辖区")}, {t("110105"), t("朝阳区")},
            {t("120000"), t("省甲")}, {t("123400"), t("市乙")}, {t("123456"), t("县丙")},
            {t("10000"), t("短省")}, {t("100"), t("短市")}, {t("1"), t("短县")},
            {t("1101"), t("前缀")}, {t("11010"), t("前缀")}})});
        QVERIFY(!path.isEmpty());
        const fixtures::Names n = fixtures::query(path, number);
        QCOMPARE(n.province, province);
        QCOMPARE(n.city, city);
        QCOMPARE(n.county, county);
        QCOMPARE(n.countyStatus, county.isEmpty() ? LookupStatus::NotFound : LookupStatus::Found);
    }

    void firstRowWins_data() { addFormats(); }
    void firstRowWins()
    {
        QFETCH(Version, format);
        const QString path = db("dup", format, {fixtures::cityTable({
            {t("110101"), t("东城区")}, {t("110105"), t("朝阳区")}, {t("110105"), t("第二个")},
            {t("110105"), t("第三个")}})});
        std::unique_ptr<Connection> cn;
        std::unique_ptr<Recordset> rs;
        QCOMPARE(lookupName(cn, rs, path, QStringLiteral("110105")).name, QStringLiteral("朝阳区"));
    }

    void nullName_data() { addFormats(); }
    void nullName()
    {
        QFETCH(Version, format);
        const QString path = db("null", format, {fixtures::cityTable({
            {t("110000"), std::nullopt}, {std::nullopt, t("无代码")}, {t("110100"), t("")}})});
        std::unique_ptr<Connection> cn;
        std::unique_ptr<Recordset> rs;
        const LookupResult nullName = lookupName(cn, rs, path, QStringLiteral("110000"));
        QCOMPARE(nullName.status, LookupStatus::Found);
        QVERIFY(nullName.name.isEmpty());
        // A NULL code is no code: the empty key finds nothing.
        QCOMPARE(lookupName(cn, rs, path, QString()).status, LookupStatus::NotFound);
        const LookupResult emptyName = lookupName(cn, rs, path, QStringLiteral("110100"));
        QCOMPARE(emptyName.status, LookupStatus::Found);
        QVERIFY(emptyName.name.isEmpty());
    }

    // Names in both stored forms of Jet 4 text (compressed when every
    // character fits a byte, UCS-2 otherwise) and in code page 936.
    void textForms_data()
    {
        QTest::addColumn<Version>("format");
        QTest::addColumn<QString>("name");
        for (Version f : {Version::Jet4, Version::Jet3}) {
            const char *tag = f == Version::Jet4 ? "jet4" : "jet3";
            QTest::addRow("%s chinese", tag) << f << QString::fromUtf8("新疆维吾尔自治区");
            QTest::addRow("%s ascii", tag) << f << QStringLiteral("Urumqi");
            QTest::addRow("%s mixed", tag) << f << QString::fromUtf8("Urumqi 乌鲁木齐 2");
            QTest::addRow("%s rare", tag) << f << QString::fromUtf8("鄞州区 亳州 濮阳 儋州");
        }
    }
    void textForms()
    {
        QFETCH(Version, format);
        QFETCH(QString, name);
        const QString path = db("text", format, {fixtures::cityTable({
            {t("650000"), name}})});
        QVERIFY(!path.isEmpty());
        std::unique_ptr<Connection> cn;
        std::unique_ptr<Recordset> rs;
        QCOMPARE(lookupName(cn, rs, path, QStringLiteral("650000")).name, name);
    }

    // Columns found by name in any order and case, other columns ignored,
    // other tables ignored, table name in any case.
    void columnsByName_data() { addFormats(); }
    void columnsByName()
    {
        QFETCH(Version, format);
        const TableSpec other{QStringLiteral("cities"), {{QStringLiteral("code"), 6}, {QStringLiteral("name"), 20}},
                              {{t("110105"), t("别的表")}}};
        const TableSpec city{QStringLiteral("City"),
                             {{QStringLiteral("note"), 20}, {QStringLiteral("NAME"), 20},
                              {QStringLiteral("extra"), 6}, {QStringLiteral("Code"), 6}},
                             {{t("备注"), t("朝阳区"), t("110105"), t("110000")}}};
        const QString path = db("order", format, {other, city});
        std::unique_ptr<Connection> cn;
        std::unique_ptr<Recordset> rs;
        QCOMPARE(lookupName(cn, rs, path, QStringLiteral("110000")).name, QStringLiteral("朝阳区"));
        QCOMPARE(lookupName(cn, rs, path, QStringLiteral("110105")).status, LookupStatus::NotFound);
    }

    // Enough rows for several data pages; keys on the first and last.
    void manyPages_data() { addFormats(); }
    void manyPages()
    {
        QFETCH(Version, format);
        QList<QList<Cell>> rows;
        for (int i = 0; i < 3000; ++i)
            rows.append({QString::number(100000 + i), QStringLiteral("地区%1").arg(i)});
        const QString path = db("pages", format, {fixtures::cityTable(rows)});
        QVERIFY(QFileInfo(path).size() > 8 * 4096);
        std::unique_ptr<Connection> cn;
        std::unique_ptr<Recordset> rs;
        QCOMPARE(lookupName(cn, rs, path, QStringLiteral("100000")).name, QStringLiteral("地区0"));
        QCOMPARE(lookupName(cn, rs, path, QStringLiteral("101500")).name, QStringLiteral("地区1500"));
        QCOMPARE(lookupName(cn, rs, path, QStringLiteral("102999")).name, QStringLiteral("地区2999"));
        QCOMPARE(lookupName(cn, rs, path, QStringLiteral("103000")).status, LookupStatus::NotFound);
    }

    // The window's fields hold a handle only while a lookup runs; whatever
    // they held before is closed, and they are empty after every outcome.
    void handlesEmptyAfterLookup_data() { addFormats(); }
    void handlesEmptyAfterLookup()
    {
        QFETCH(Version, format);
        const QString good = db("handles", format, {fixtures::cityTable({{t("110000"), t("北京市")}})});
        const QString missing = m_dir.filePath(QStringLiteral("missing.mdb"));
        std::unique_ptr<Connection> cn;
        std::unique_ptr<Recordset> rs;
        LookupStatus status;
        cn = Connection::open(good, &status);  // left over from elsewhere
        QVERIFY(cn);
        rs = Recordset::open(*cn, QStringLiteral("city"), &status);
        QVERIFY(rs);
        for (const QString &file : {good, missing}) {
            for (const char *key : {"110000", "999999"}) {
                lookupName(cn, rs, file, QString::fromLatin1(key));
                QVERIFY(!cn);
                QVERIFY(!rs);
            }
        }
    }

    // The whole table, in stored order, through the lookup's reader: NULLs
    // flagged, duplicates kept, statuses as the lookup gives them.
    void wholeTable_data() { addFormats(); }
    void wholeTable()
    {
        QFETCH(Version, format);
        const QString path = db("whole", format, {fixtures::cityTable({
            {t("810000"), t("香港特别行政区")}, {t("110000"), std::nullopt}, {std::nullopt, t("无代码")},
            {t("110000"), t("")}, {t("110105"), t("朝阳区")}})});
        const CityTable table = readCityTable(path);
        QCOMPARE(table.status, LookupStatus::Found);
        QStringList rows;
        for (const CityRow &r : table.rows)
            rows << r.code + u',' + r.name + (r.nameIsNull ? QStringLiteral("(null)") : QString());
        QCOMPARE(rows, QStringList({"810000,香港特别行政区", "110000,(null)", ",无代码", "110000,",
                                    "110105,朝阳区"}));

        const QString empty = db("whole-empty", format, {fixtures::cityTable({})});
        const CityTable none = readCityTable(empty);
        QCOMPARE(none.status, LookupStatus::Found);
        QVERIFY(none.rows.isEmpty());
        QCOMPARE(readCityTable(m_dir.filePath("missing.mdb")).status, LookupStatus::Unreadable);
        const QString noCity = db("whole-nocity", format, {{QStringLiteral("town"),
            {{QStringLiteral("code"), 6}, {QStringLiteral("name"), 20}}, {{t("110000"), t("x")}}}});
        QCOMPARE(readCityTable(noCity).status, LookupStatus::NoTable);
    }

    // Connection and Recordset used directly, as the lookup uses them.
    void recordsetFindsRepeatedly()
    {
        const QString path = db("direct", Version::Jet4, {fixtures::cityTable({
            {t("110000"), t("北京市")}, {t("110100"), t("市辖区")}})});
        LookupStatus status;
        std::unique_ptr<Connection> cn = Connection::open(path, &status);
        QVERIFY(cn);
        QVERIFY(!cn->isJet3());
        std::unique_ptr<Recordset> rs = Recordset::open(*cn, QStringLiteral("city"), &status);
        QVERIFY(rs);
        QCOMPARE(rs->findFirst(QStringLiteral("110100")).name, QStringLiteral("市辖区"));
        QCOMPARE(rs->findFirst(QStringLiteral("110000")).name, QStringLiteral("北京市"));
        QCOMPARE(rs->findFirst(QStringLiteral("110101")).status, LookupStatus::NotFound);
    }
};

QTEST_GUILESS_MAIN(LookupTables)
#include "tst_lookup_tables.moc"
