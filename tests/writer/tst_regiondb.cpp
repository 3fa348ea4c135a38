// The regiondb command line, and the database the build bundles.
#include "mdbwriter.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

Run regiondb(const QStringList &args)
{
    return run(QStringLiteral(REGIONDB_PATH), args);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TestRegionDb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void helpExplainsCommandsAndFormat();
    void usageErrors_data();
    void usageErrors();
    void writeRejectsBadInput_data();
    void writeRejectsBadInput();
    void writeReportsUnreadableInput();
    void writeReportsUnwritableOutput();
    void writeAcceptsCsvVariants_data();
    void writeAcceptsCsvVariants();
    void writeIsDeterministic();
    void listRejectsWhatItCannotRead_data();
    void listRejectsWhatItCannotRead();
    void bundledDatabaseMatchesCsv();

private:
    QTemporaryDir dir;
};

void TestRegionDb::helpExplainsCommandsAndFormat()
{
    const Run r = regiondb({"--help"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.contains("write INPUT.csv OUTPUT.mdb"));
    QVERIFY(r.out.contains("list FILE.mdb"));
    QVERIFY(r.out.contains("100000,北京市"));
    QVERIFY(r.out.contains("code,name"));
}

void TestRegionDb::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing") << QStringList{} << "no command given";
    QTest::newRow("unknown") << QStringList{"frobnicate"} << "unknown command 'frobnicate'";
    QTest::newRow("write one file") << QStringList{"write", "a.csv"}
                                    << "write takes INPUT.csv and OUTPUT.mdb";
    QTest::newRow("list two files") << QStringList{"list", "a", "b"} << "list takes one FILE.mdb";
}

void TestRegionDb::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const Run r = regiondb(args);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(r.err.contains("--help"));
}

void TestRegionDb::writeRejectsBadInput_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("message");
    QTest::newRow("no comma") << QByteArray("code,name\n110000 北京市\n") << 2
                              << "expected \"code,name\", found no comma";
    QTest::newRow("two commas") << QByteArray("110000,北京,市\n") << 1
                                << "expected \"code,name\", found more than one comma";
    QTest::newRow("short code") << QByteArray("110000,北京市\n\n11000,x\n") << 3
                                << "code \"11000\" is not six digits";
    QTest::newRow("letters in code") << QByteArray("11000X,x\n") << 1
                                     << "code \"11000X\" is not six digits";
    QTest::newRow("full-width digits") << QByteArray("１１００００,x\n") << 1
                                       << "code \"１１００００\" is not six digits";
    QTest::newRow("empty name") << QByteArray("110000,\n") << 1 << "empty name";
    QTest::newRow("blank name") << QByteArray("110000,  \r\n") << 1 << "empty name";
    QTest::newRow("invalid utf-8") << QByteArray("110000,北京市\n120000,\xe5\xa4\n") << 2
                                   << "invalid UTF-8";
    QTest::newRow("gbk bytes") << QByteArray("110000,\xb1\xb1\xbe\xa9\n") << 1 << "invalid UTF-8";
    QTest::newRow("duplicate code") << QByteArray("code,name\n110000,北京市\n110000,北京\n") << 3
                                    << "duplicate code 110000 (first on line 2)";
    QTest::newRow("control character") << QByteArray("110000,北京\t市\n") << 1
                                       << "name contains control character U+0009";
    QTest::newRow("header not first") << QByteArray("110000,北京市\ncode,name\n") << 2
                                      << "code \"code\" is not six digits";
    QTest::newRow("name too long") << "110000," + QByteArray(256, 'n') + "\n" << 1
                                   << "name longer than 255 characters";
}

void TestRegionDb::writeRejectsBadInput()
{
    QFETCH(QByteArray, csv);
    QFETCH(int, line);
    QFETCH(QString, message);
    QTemporaryDir work;
    const QString input = work.filePath("in.csv");
    const QString output = work.filePath("out.mdb");
    QVERIFY(writeFile(input, csv));
    QVERIFY(writeFile(output, "the previous database"));

    const Run r = regiondb({"write", input, output});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, QStringLiteral("%1:%2: %3\n").arg(input).arg(line).arg(message));
    QCOMPARE(readAll(output), QByteArray("the previous database"));
    QCOMPARE(QDir(work.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({"in.csv", "out.mdb"}));
}

void TestRegionDb::writeReportsUnreadableInput()
{
    const QString input = dir.filePath("missing.csv");
    const QString output = dir.filePath("never.mdb");
    const Run r = regiondb({"write", input, output});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.startsWith(input + ": cannot read"), qPrintable(r.err));
    QVERIFY(!QFile::exists(output));
}

void TestRegionDb::writeReportsUnwritableOutput()
{
    const QString input = dir.filePath("ok.csv");
    QVERIFY(writeFile(input, "110000,北京市\n"));
    const QString output = dir.filePath("no/such/dir/out.mdb");
    const Run r = regiondb({"write", input, output});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.startsWith(output + ": cannot write"), qPrintable(r.err));
}

void TestRegionDb::writeAcceptsCsvVariants_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("listing");
    const QString two = QStringLiteral("110000,北京市\n110101,东城区\n");
    QTest::newRow("plain") << QByteArray("110000,北京市\n110101,东城区\n") << two;
    QTest::newRow("header") << QByteArray("code,name\n110000,北京市\n110101,东城区\n") << two;
    QTest::newRow("bom, crlf, blank lines")
        << QByteArray("\xef\xbb\xbf" "code,name\r\n\r\n110000,北京市\r\n\r\n110101,东城区\r\n\r\n")
        << two;
    QTest::newRow("no final newline") << QByteArray("110000,北京市\n110101,东城区") << two;
    QTest::newRow("spaces around fields") << QByteArray(" 110000 , 北京市 \n110101,东城区\n") << two;
    QTest::newRow("stored order, not sorted")
        << QByteArray("810000,香港特别行政区\n110000,Beijing\n")
        << QStringLiteral("810000,香港特别行政区\n110000,Beijing\n");
    QTest::newRow("header only") << QByteArray("code,name\n") << QString();
}

void TestRegionDb::writeAcceptsCsvVariants()
{
    QFETCH(QByteArray, csv);
    QFETCH(QString, listing);
    const QString input = dir.filePath("variant.csv");
    const QString output = dir.filePath("variant.mdb");
    QVERIFY(writeFile(input, csv));
    const Run w = regiondb({"write", input, output});
    QCOMPARE(w.err, QString());
    QCOMPARE(w.exitCode, 0);
    const Run l = regiondb({"list", output});
    QCOMPARE(l.err, QString());
    QCOMPARE(l.exitCode, 0);
    QCOMPARE(l.out, listing);
}

void TestRegionDb::writeIsDeterministic()
{
    const QString a = dir.filePath("first.mdb");
    const QString b = dir.filePath("second.mdb");
    QCOMPARE(regiondb({"write", QStringLiteral(REGIONS_CSV), a}).exitCode, 0);
    QCOMPARE(regiondb({"write", QStringLiteral(REGIONS_CSV), b}).exitCode, 0);
    const QByteArray first = readAll(a);
    QVERIFY(first.size() > 0);
    QCOMPARE(readAll(b), first);
}

void TestRegionDb::listRejectsWhatItCannotRead_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");

    auto database = [](region::TableSpec table) {
        region::DatabaseSpec db;
        db.tables.append(table);
        return region::writeDatabase(db);
    };
    QTest::newRow("missing") << QByteArray() << "cannot read the file";
    QTest::newRow("text file") << QByteArray("code,name\n110000,北京市\n")
                               << "not an Access database, or damaged";
    QTest::newRow("no city table")
        << database({"regions", {{"code", 6}, {"name", 50}}, {{"110000", "北京市"}}})
        << "no table named city";
    QTest::newRow("city without name")
        << database({"city", {{"code", 6}, {"title", 50}}, {{"110000", "北京市"}}})
        << "table city lacks a text column code or name";
}

void TestRegionDb::listRejectsWhatItCannotRead()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    const QString path = dir.filePath(QStringLiteral("list-%1.mdb").arg(QTest::currentDataTag()));
    if (!content.isEmpty())
        QVERIFY(writeFile(path, content));
    const Run r = regiondb({"list", path});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(path + ": " + message), qPrintable(r.err));
    QCOMPARE(r.out, QString());
}

void TestRegionDb::bundledDatabaseMatchesCsv()
{
    const QByteArray csv = readAll(QStringLiteral(REGIONS_CSV));
    QVERIFY(csv.startsWith("code,name\n"));
    QCOMPARE(csv.count('\n'), 7041);

    // mdb-export prints a header line and, unquoted, exactly the CSV rows.
    QProcess exporter;
    exporter.start(QStringLiteral("mdb-export"), {"-Q", QStringLiteral(BUNDLED_MDB), "city"});
    QVERIFY2(exporter.waitForFinished(-1), "mdb-export (package mdbtools) did not run");
    QCOMPARE(exporter.exitCode(), 0);
    QCOMPARE(exporter.readAllStandardOutput(), csv);

    const Run list = regiondb({"list", QStringLiteral(BUNDLED_MDB)});
    QCOMPARE(list.exitCode, 0);
    QCOMPARE(list.out.toUtf8(), csv.mid(int(qstrlen("code,name\n"))));
}

QTEST_GUILESS_MAIN(TestRegionDb)
#include "tst_regiondb.moc"
