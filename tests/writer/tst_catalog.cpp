// The system catalog of every writer output, as mdbtools' command-line
// programs see it (they share no code with the writer): the containers
// exist, every parent id resolves, every table hangs under the Tables
// container, each system table has its catalog row and a definition that
// can be read, and every object is granted to someone in MSysACEs.
// Beside it, read from the bytes with offsets of its own: page 1 holds the
// database's free-page map as Access's blank databases have it.
#include "tests/writer/fixtures.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

Q_DECLARE_METATYPE(jet::DatabaseSpec)

namespace {

constexpr qint64 rootId = 0x0f000000;
const QStringList systemTables{"MSysObjects", "MSysACEs", "MSysQueries", "MSysRelationships"};

struct Output {
    int exitCode = -1;
    QString out;
};

Output mdbtool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    Output r;
    if (p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit) {
        r.exitCode = p.exitCode();
        r.out = QString::fromUtf8(p.readAllStandardOutput());
    }
    return r;
}

// mdb-export's rows as maps from column name to text (binary as hex).
QList<QHash<QString, QString>> exportTable(const QString &file, const QString &table)
{
    const Output r = mdbtool("mdb-export", {"-Q", "-b", "hex", file, table});
    QList<QHash<QString, QString>> rows;
    if (r.exitCode != 0)
        return rows;
    QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    const QStringList header = lines.takeFirst().split(u',');
    for (const QString &line : lines) {
        const QStringList cells = line.split(u',');
        QHash<QString, QString> row;
        for (int i = 0; i < header.size() && i < cells.size(); ++i)
            row.insert(header[i], cells[i]);
        rows.append(row);
    }
    return rows;
}

quint16 u16(const QByteArray &b, qsizetype at)
{
    return quint16(uchar(b[at]) | uchar(b[at + 1]) << 8);
}

quint32 u32(const QByteArray &b, qsizetype at)
{
    return u16(b, at) | quint32(u16(b, at + 2)) << 16;
}

} // namespace

class TestCatalog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void catalogIsComplete_data();
    void catalogIsComplete();
    void freePageMap_data();
    void freePageMap();

private:
    void addFiles();

    QTemporaryDir dir;
    struct File {
        const char *name;
        QString path;
        QStringList userTables;
    };
    QList<File> files;
};

void TestCatalog::initTestCase()
{
    QVERIFY(dir.isValid());
    files.append({"bundled sfzq6.mdb", QStringLiteral(BUNDLED_MDB), {"city"}});
    int n = 0;
    for (const Fixture &f : writerFixtures()) {
        const QString path = dir.filePath(QStringLiteral("f%1.mdb").arg(n++));
        QString error;
        QVERIFY2(jet::writeDatabaseFile(path, f.db, &error), qPrintable(f.name + QStringLiteral(": ") + error));
        QStringList names;
        for (const jet::TableSpec &t : f.db.tables)
            names.append(t.name);
        files.append({f.name, path, names});
    }
}

void TestCatalog::addFiles()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("userTables");
    for (const File &f : files)
        QTest::newRow(f.name) << f.path << f.userTables;
}

void TestCatalog::catalogIsComplete_data()
{
    addFiles();
}

void TestCatalog::catalogIsComplete()
{
    QFETCH(QString, file);
    QFETCH(QStringList, userTables);

    const auto objects = exportTable(file, "MSysObjects");
    QVERIFY(!objects.isEmpty());
    QHash<QString, QHash<QString, QString>> byName;
    QSet<qint64> ids;
    for (const auto &row : objects) {
        byName.insert(row.value("Name"), row);
        ids.insert(row.value("Id").toLongLong());
    }

    // The containers Access looks tables, the database object and
    // relationships up in, directly under the root.
    for (const char *container : {"Tables", "Databases", "Relationships"}) {
        QVERIFY2(byName.contains(container), container);
        QCOMPARE(byName[container].value("ParentId").toLongLong(), rootId);
        QCOMPARE(byName[container].value("Type"), QStringLiteral("3"));
    }
    const qint64 tablesId = byName["Tables"].value("Id").toLongLong();
    QCOMPARE(tablesId, qint64(0x0f000001));
    QCOMPARE(byName.value("MSysDb").value("ParentId").toLongLong(),
             byName["Databases"].value("Id").toLongLong());

    for (const auto &row : objects) {
        const qint64 parent = row.value("ParentId").toLongLong();
        QVERIFY2(parent == rootId || ids.contains(parent),
                 qPrintable(row.value("Name") + ": parent id does not resolve"));
        QVERIFY2(!row.value("DateCreate").isEmpty() && !row.value("Owner").isEmpty(),
                 qPrintable(row.value("Name") + ": no date or owner"));
        if (row.value("Type") == u"1")
            QCOMPARE(parent, tablesId);
    }

    // Every system and user table: a catalog row, listed as a table, with
    // a definition that can be read.
    const Output listed = mdbtool("mdb-tables", {"-S", "-1", file});
    QCOMPARE(listed.exitCode, 0);
    QCOMPARE(listed.out.split(u'\n', Qt::SkipEmptyParts), systemTables + userTables);
    for (const QString &table : systemTables + userTables) {
        QVERIFY2(byName.contains(table), qPrintable(table));
        QCOMPARE(byName[table].value("Type"), QStringLiteral("1"));
        const Output schema = mdbtool("mdb-schema", {"-T", table, file});
        QCOMPARE(schema.exitCode, 0);
        QVERIFY2(schema.out.contains("CREATE TABLE [" + table + "]"), qPrintable(table));
        QCOMPARE(mdbtool("mdb-export", {file, table}).exitCode, 0);
    }

    // Rights: each object is granted to someone, and every grant names an
    // object of the catalog.
    const auto aces = exportTable(file, "MSysACEs");
    QSet<qint64> granted;
    for (const auto &ace : aces) {
        const qint64 id = ace.value("ObjectId").toLongLong();
        QVERIFY2(ids.contains(id), qPrintable(ace.value("ObjectId")));
        granted.insert(id);
    }
    QCOMPARE(granted, ids);
}

void TestCatalog::freePageMap_data()
{
    addFiles();
    // Files both within and past the reach of a blank database's map.
    bool grownJet3 = false;
    bool grownJet4 = false;
    for (const File &f : files) {
        QFile file(f.path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const bool jet4 = file.read(0x15).at(0x14) == 1;
        (jet4 ? grownJet4 : grownJet3) |= file.size() > (jet4 ? 512 * 4096 : 1024 * 2048);
    }
    QVERIFY(grownJet3 && grownJet4);
}

// Page 1 as in Access's blank databases (Jackcess's empty.mdb for Access
// 2000, Access 97 files for Jet 3): a data page owned by page 1 with two
// rows, row 0 the database's free-page map and row 1 an empty map. Both are
// inline maps (type 0) from page 0; the blank databases give them 64 bytes
// of bitmap in Jet 4 and 128 in Jet 3, rows of 69 and 133 bytes. In the
// free-page map a set bit is a free page: every page of the file is clear,
// every page past its end set. In a file past that reach the map is grown,
// 4 bytes at a time, to take in every page, as in Access's larger files.
// No table keeps its usage maps on page 1.
void TestCatalog::freePageMap()
{
    QFETCH(QString, file);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    QVERIFY(b.size() > 0x14);
    const bool jet4 = b[0x14] == 1;
    const int pageSize = jet4 ? 4096 : 2048;
    const int rowCountAt = jet4 ? 12 : 8; // the row offsets follow
    const int blankBitmap = jet4 ? 64 : 128;
    const int usageMapAt = jet4 ? 55 : 35; // in a table definition; the free-space map follows
    QCOMPARE(b.size() % pageSize, 0);
    const qsizetype pages = b.size() / pageSize;
    const QByteArray page1 = b.mid(pageSize, pageSize);

    QCOMPARE(int(page1[0]), 1);
    QCOMPARE(u32(page1, 4), 1u);
    QCOMPARE(u16(page1, rowCountAt), quint16(2));
    QList<QByteArray> rows;
    int end = pageSize;
    for (int r = 0; r < 2; ++r) {
        const quint16 entry = u16(page1, rowCountAt + 2 + 2 * r);
        const int start = entry & 0x1fff;
        QCOMPARE(entry & 0xc000, 0); // neither deleted nor moved
        QVERIFY(start > rowCountAt + 6 && start < end);
        rows.append(page1.mid(start, end - start));
        end = start;
    }

    const qsizetype bitmap = std::max<qsizetype>(blankBitmap, (pages + 31) / 32 * 4);
    QCOMPARE(rows[0].size(), 5 + bitmap);
    QCOMPARE(rows[0].left(5), QByteArray(5, '\0'));
    for (qsizetype p = 0; p < bitmap * 8; ++p) {
        const bool free = (uchar(rows[0][5 + p / 8]) >> (p % 8)) & 1;
        QVERIFY2(free == (p >= pages), qPrintable(QStringLiteral("page %1 of %2").arg(p).arg(pages)));
    }
    QCOMPARE(rows[1], QByteArray(5 + blankBitmap, '\0'));

    // Each table's two maps, found through the catalog: on a data page other
    // than page 1, with a row of an inline map there.
    int tables = 0;
    for (const auto &object : exportTable(file, "MSysObjects")) {
        if (object.value("Type") != u"1")
            continue;
        ++tables;
        const qsizetype tdef = object.value("Id").toLongLong();
        QVERIFY(tdef > 1 && tdef < pages);
        for (int which = 0; which < 2; ++which) {
            const quint32 pointer = u32(b, tdef * pageSize + usageMapAt + 4 * which);
            const qsizetype mapPage = pointer >> 8;
            const int row = int(pointer & 0xff);
            QVERIFY2(mapPage > 1 && mapPage < pages, qPrintable(object.value("Name")));
            const QByteArray page = b.mid(mapPage * pageSize, pageSize);
            QCOMPARE(int(page[0]), 1);
            QVERIFY(row < u16(page, rowCountAt));
            QCOMPARE(int(page[u16(page, rowCountAt + 2 + 2 * row) & 0x1fff]), 0);
        }
    }
    QVERIFY(tables >= 5); // the four system tables and at least one of the user's
}

QTEST_GUILESS_MAIN(TestCatalog)
#include "tst_catalog.moc"
