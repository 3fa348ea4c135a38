// The writer's databases read back through libmdb exactly as written.
#include "region/writer/textcodec.h"
#include "tests/support/cityfixture.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/writer/fixtures.h"
#include "tests/writer/libmdbreader.h"

#include <QTemporaryDir>
#include <QtTest>

using jet::DatabaseSpec;
using jet::TableSpec;
using jet::Version;

Q_DECLARE_METATYPE(jet::DatabaseSpec)

class TestMdbWriter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void readsBackThroughLibmdb_data();
    void readsBackThroughLibmdb();
    void writesDeterministically_data() { readsBackThroughLibmdb_data(); }
    void writesDeterministically();
    void headerNamesTheFormat_data();
    void headerNamesTheFormat();
    void encodesText_data();
    void encodesText();
    void refusesWhatItCannotStore_data();
    void refusesWhatItCannotStore();
    void keepsTheOldFileOnFailure();

private:
    QString writeFixture(const DatabaseSpec &db, const QString &name);
    QTemporaryDir dir;
};

QString TestMdbWriter::writeFixture(const DatabaseSpec &db, const QString &name)
{
    const QString path = dir.filePath(QString(name).replace(u' ', u'_') + ".mdb");
    QString error;
    if (!jet::writeDatabaseFile(path, db, &error)) {
        qWarning() << error;
        return {};
    }
    return path;
}

void TestMdbWriter::readsBackThroughLibmdb_data()
{
    QTest::addColumn<DatabaseSpec>("db");
    for (const Fixture &f : writerFixtures())
        QTest::newRow(f.name) << f.db;
}

void TestMdbWriter::readsBackThroughLibmdb()
{
    QFETCH(DatabaseSpec, db);
    const QString path = writeFixture(db, QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(!path.isEmpty());

    QStringList expectedNames;
    for (const TableSpec &t : db.tables)
        expectedNames.append(t.name);
    const auto names = libmdbTableNames(path);
    QVERIFY(names);
    QCOMPARE(*names, expectedNames);

    for (const TableSpec &t : db.tables) {
        const auto read = libmdbReadTable(path, t.name);
        QVERIFY2(read, qPrintable(t.name));
        QStringList columns;
        for (const auto &c : t.columns)
            columns.append(c.name);
        QCOMPARE(read->columns, columns);
        QCOMPARE(read->rows.size(), t.rows.size());
        for (qsizetype r = 0; r < t.rows.size(); ++r) {
            for (qsizetype c = 0; c < t.columns.size(); ++c) {
                if (read->rows[r][c] != t.rows[r][c])
                    QFAIL(qPrintable(
                        QStringLiteral("%1 row %2 column %3: read %4, wrote %5")
                            .arg(t.name)
                            .arg(r + 1)
                            .arg(t.columns[c].name, describeCell(read->rows[r][c]), describeCell(t.rows[r][c]))));
            }
        }
    }
}

void TestMdbWriter::writesDeterministically()
{
    QFETCH(DatabaseSpec, db);
    const QByteArray first = jet::writeDatabase(db);
    QVERIFY(!first.isEmpty());
    QCOMPARE(jet::writeDatabase(db), first);
    const int pageSize = db.format == Version::Jet4 ? 4096 : 2048;
    QCOMPARE(first.size() % pageSize, 0);
}

void TestMdbWriter::headerNamesTheFormat_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("sortOrder");
    QTest::newRow("jet4") << int(Version::Jet4) << "JET4" << 0x0409; // General
    QTest::newRow("jet3") << int(Version::Jet3) << "JET3" << 0x0804; // Chinese PRC
}

void TestMdbWriter::headerNamesTheFormat()
{
    QFETCH(int, format);
    QFETCH(QString, version);
    QFETCH(int, sortOrder);
    DatabaseSpec db;
    db.format = Version(format);
    db.tables.append(testsupport::cityTable({{"110000", "北京市"}}, {.codeLength = 6, .nameLength = 50}));
    const QString path = writeFixture(db, QStringLiteral("header_") + version);
    QVERIFY(!path.isEmpty());
#ifdef Q_OS_WIN
    QSKIP("mdb-ver is mdbtools' Linux program; the Linux run checks the header");
#endif
    const testsupport::ProcessResult ver = testsupport::runProcess(QStringLiteral("mdb-ver"), {path});
    QVERIFY2(ver.exitCode != -1, "mdb-ver (package mdbtools) did not run");
    QCOMPARE(ver.exitCode, 0);
    QCOMPARE(ver.outText().trimmed(), version);

    const auto header = libmdbHeader(path);
    QVERIFY(header);
    QCOMPARE(header->jetVersion, format == int(Version::Jet4) ? 1 : 0);
    QCOMPARE(header->codePage, 936);
    QCOMPARE(header->sortOrder, sortOrder);
}

void TestMdbWriter::encodesText_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    const int jet4 = int(Version::Jet4);
    const int jet3 = int(Version::Jet3);
    QTest::newRow("ascii compressed") << jet4 << "Beijing"
                                      << QByteArray("\xff\xfe"
                                                    "Beijing");
    QTest::newRow("latin-1 compressed") << jet4 << "Zürich" << QByteArray("\xff\xfeZ\xfcrich");
    QTest::newRow("chinese in UTF-16") << jet4 << "北京" << QByteArray("\x17\x53\xac\x4e", 4);
    QTest::newRow("mixed in UTF-16") << jet4 << "a北" << QByteArray("a\0\x17\x53", 4);
    QTest::newRow("too short to gain") << jet4 << "ab" << QByteArray("a\0b\0", 4);
    QTest::newRow("empty") << jet4 << "" << QByteArray();
    QTest::newRow("gbk") << jet3 << "北京市" << QByteArray("\xb1\xb1\xbe\xa9\xca\xd0");
    QTest::newRow("gbk ascii") << jet3 << "Beijing" << QByteArray("Beijing");
}

void TestMdbWriter::encodesText()
{
    QFETCH(int, format);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QString error;
    const auto f = jet::detail::formatOf(Version(format));
    const auto encoded = jet::detail::encodeText(f, 936, text, &error);
    QVERIFY2(encoded, qPrintable(error));
    QCOMPARE(*encoded, bytes);

    // And that is how the value sits in the file.
    DatabaseSpec db;
    db.format = Version(format);
    db.tables.append({"city", {{"name", 50}}, {{text}}});
    const QByteArray file = jet::writeDatabase(db, &error);
    QVERIFY2(!file.isEmpty(), qPrintable(error));
    if (!bytes.isEmpty())
        QVERIFY(file.contains(bytes));
}

void TestMdbWriter::refusesWhatItCannotStore_data()
{
    QTest::addColumn<DatabaseSpec>("db");
    QTest::addColumn<QString>("message");
    auto one = [](TableSpec table, Version format = Version::Jet4) {
        DatabaseSpec db;
        db.format = format;
        db.tables.append(table);
        return db;
    };
    const QList<jet::TextColumn> cols{{"code", 6}, {"name", 10}};
    QTest::newRow("text too long") << one({"city", cols, {{"1100000", "x"}}})
                                   << "table \"city\" row 1 column \"code\": text longer than 6";
    QTest::newRow("gbk bytes too long") << one({"city", cols, {{"1", "北京市北京市"}}}, Version::Jet3)
                                        << "row 1 column \"name\": text longer than 10";
    QTest::newRow("not in code page") << one({"city", cols, {{"1", "😀"}}}, Version::Jet3)
                                      << "code page 936 cannot represent";
    QTest::newRow("cell count") << one({"city", cols, {{"1", "a"}, {"2"}}}) << "row 2: 1 cells for 2 columns";
    QTest::newRow("byte order mark first")
        << one({"city", cols, {{"1", QChar(0xfeff) + QStringLiteral("x")}}}) << "must not start with U+FEFF";
    QTest::newRow("column length") << one({"city", {{"code", 256}}, {}}) << "column \"code\" length must be 1 to 255";
    QTest::newRow("duplicate column") << one({"city", {{"code", 6}, {"CODE", 6}}, {}}) << "duplicate column \"CODE\"";
    QTest::newRow("no columns") << one({"city", {}, {}}) << "has no columns";
    QTest::newRow("empty table name") << one({"", cols, {}}) << "a table has an empty name";
    QTest::newRow("catalog name") << one({"MSysObjects", cols, {}}) << "duplicate table name \"MSysObjects\"";
    QTest::newRow("system table name") << one({"msysaces", cols, {}}) << "duplicate table name \"msysaces\"";
    {
        // Jet 3 stores names and text in the code page: one iconv does not
        // know cannot be written, even with no rows.
        DatabaseSpec unknown = one({"city", cols, {}}, Version::Jet3);
        unknown.codePage = 1;
        QTest::newRow("unknown code page") << unknown << "code page 1 is not available";
    }
    {
        DatabaseSpec twice = one({"city", cols, {}});
        twice.tables.append({"City", cols, {}});
        QTest::newRow("duplicate table") << twice << "duplicate table name \"City\"";
    }
    {
        TableSpec wide{"wide", {}, {{}}};
        for (int c = 0; c < 9; ++c) {
            wide.columns.append({QStringLiteral("c%1").arg(c), 255});
            wide.rows[0].append(QString(255, QLatin1Char('w')));
        }
        QTest::newRow("row too large") << one(wide, Version::Jet3) << "does not fit a page";
    }
}

void TestMdbWriter::refusesWhatItCannotStore()
{
    QFETCH(DatabaseSpec, db);
    QFETCH(QString, message);
    QString error;
    QVERIFY(jet::writeDatabase(db, &error).isEmpty());
    QVERIFY2(error.contains(message), qPrintable(error));
}

void TestMdbWriter::keepsTheOldFileOnFailure()
{
    const QString path = dir.filePath("kept.mdb");
    QVERIFY(testsupport::writeFile(path, "previous contents"));
    DatabaseSpec bad;
    bad.tables.append({"city", {{"code", 6}}, {{"far too long"}}});
    QString error;
    QVERIFY(!jet::writeDatabaseFile(path, bad, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(testsupport::readFile(path), QByteArray("previous contents"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter("kept").size(), 1);
}

QTEST_GUILESS_MAIN(TestMdbWriter)
#include "tst_mdbwriter.moc"
