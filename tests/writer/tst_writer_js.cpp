// The writer's databases as mdb-reader, a JavaScript reader sharing no code
// with libmdb, sees them: the same tables, columns and rows as written and
// as libmdb reads.
#include "tests/writer/fixtures.h"
#include "tests/writer/libmdbreader.h"
#include "region/list/regionlist.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using jet::Cell;
using jet::DatabaseSpec;
using jet::Version;
using jet::TableSpec;

Q_DECLARE_METATYPE(jet::DatabaseSpec)

namespace {

std::optional<QJsonObject> readWithMdbReader(const QString &path)
{
    QProcess node;
    node.start(QStringLiteral(NODE_PATH), {QStringLiteral(READ_MDB_SCRIPT), path});
    if (!node.waitForFinished(-1) || node.exitStatus() != QProcess::NormalExit
        || node.exitCode() != 0) {
        qWarning().noquote() << node.readAllStandardError();
        return std::nullopt;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(node.readAllStandardOutput());
    if (!doc.isObject())
        return std::nullopt;
    return doc.object();
}

Cell cell(const QJsonValue &v)
{
    return v.isNull() ? Cell() : Cell(v.toString());
}

bool isAscii(const QString &s)
{
    for (QChar c : s) {
        if (c.unicode() > 0x7f)
            return false;
    }
    return true;
}


} // namespace

class TestWriterJs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void matchesInputAndLibmdb_data();
    void matchesInputAndLibmdb();
    void bundledDatabaseMatchesCsv();

private:
    QTemporaryDir dir;
};

void TestWriterJs::matchesInputAndLibmdb_data()
{
    QTest::addColumn<DatabaseSpec>("db");
    for (const Fixture &f : writerFixtures())
        QTest::newRow(f.name) << f.db;
}

void TestWriterJs::matchesInputAndLibmdb()
{
    QFETCH(DatabaseSpec, db);
    const QString path = dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_')
                                      + ".mdb");
    QString error;
    QVERIFY2(jet::writeDatabaseFile(path, db, &error), qPrintable(error));
    const auto js = readWithMdbReader(path);
    QVERIFY(js);

    QStringList names;
    for (const TableSpec &t : db.tables)
        names.append(t.name);
    QCOMPARE(js->value("names").toVariant().toStringList(), names);
    if (db.format == Version::Jet4)
        QCOMPARE(js->value("sortOrder").toObject().value("value").toInt(), 1033);

    // mdb-reader decodes Jet 3 text as Windows-1252 whatever the code page:
    // there only ASCII values can be compared exactly.
    const bool exact = db.format == Version::Jet4;
    for (const TableSpec &t : db.tables) {
        const QJsonObject table = js->value("tables").toObject().value(t.name).toObject();
        QStringList columns;
        for (const auto &c : t.columns)
            columns.append(c.name);
        QCOMPARE(table.value("columns").toVariant().toStringList(), columns);
        QCOMPARE(table.value("rowCount").toInt(), t.rows.size());
        const QJsonArray rows = table.value("rows").toArray();
        QCOMPARE(rows.size(), t.rows.size());
        const auto libmdb = libmdbReadTable(path, t.name);
        QVERIFY(libmdb);
        for (qsizetype r = 0; r < t.rows.size(); ++r) {
            const QJsonArray row = rows[r].toArray();
            for (qsizetype c = 0; c < t.columns.size(); ++c) {
                const Cell read = cell(row[c]);
                const Cell &written = t.rows[r][c];
                const bool same = exact || !written || isAscii(*written)
                    ? read == written
                    : read.has_value();
                if (!same)
                    QFAIL(qPrintable(QStringLiteral("%1 row %2 column %3: mdb-reader %4, wrote %5")
                                         .arg(t.name)
                                         .arg(r + 1)
                                         .arg(t.columns[c].name, describeCell(read), describeCell(written))));
                if (exact && read != libmdb->rows[r][c])
                    QFAIL(qPrintable(QStringLiteral("%1 row %2 column %3: mdb-reader %4, libmdb %5")
                                         .arg(t.name)
                                         .arg(r + 1)
                                         .arg(t.columns[c].name, describeCell(read),
                                              describeCell(libmdb->rows[r][c]))));
            }
        }
    }
}

void TestWriterJs::bundledDatabaseMatchesCsv()
{
    QList<region::RegionRow> regions;
    QString error;
    QVERIFY2(region::readRegionsCsv(QStringLiteral(REGIONS_CSV), &regions, &error), qPrintable(error));
    QVERIFY(regions.size() > 3000); // the national table, not a stub
    QStringList lines;
    for (const region::RegionRow &r : regions)
        lines.append(r.code + u',' + r.name);

    const auto js = readWithMdbReader(QStringLiteral(BUNDLED_MDB));
    QVERIFY(js);
    QCOMPARE(js->value("names").toVariant().toStringList(), QStringList{"city"});
    const QJsonObject city = js->value("tables").toObject().value("city").toObject();
    QCOMPARE(city.value("columns").toVariant().toStringList(), QStringList({"code", "name"}));
    const QJsonArray rows = city.value("rows").toArray();
    QStringList read;
    for (const QJsonValue &row : rows)
        read.append(row[0].toString() + u',' + row[1].toString());
    QCOMPARE(read, lines);
}

QTEST_GUILESS_MAIN(TestWriterJs)
#include "tst_writer_js.moc"
