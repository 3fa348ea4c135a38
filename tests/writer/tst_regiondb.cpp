// The regiondb command line, and the database the build bundles.
#include "quvexa_config.h"
#include "region/list/regionlist.h"
#include "region/writer/mdbwriter.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

using Run = testsupport::ProcessResult;
using testsupport::readFile;
using testsupport::writeFile;

Run regiondb(const QStringList &args) { return testsupport::runProcess(QStringLiteral(REGIONDB_PATH), args); }

} // namespace

class TestRegionDb : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void helpExplainsCommandsAndFormat();
    void versionNamesPackageAndVersion();
    void usageErrors_data();
    void usageErrors();
    void writeRejectsBadInput_data();
    void writeRejectsBadInput();
    void writeReportsUnreadableInput();
    void writeReportsUnwritableOutput();
    void writeAcceptsCsvVariants_data();
    void writeAcceptsCsvVariants();
    void writeKeepsDuplicatesWithWarnings();
    void writeIsDeterministic();
    void writeDatesFromSourceDateEpoch();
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
    QVERIFY(r.outText().contains("write INPUT.csv OUTPUT.mdb"));
    QVERIFY(r.outText().contains("list FILE.mdb"));
    QVERIFY(r.outText().contains("100000,北京市"));
    QVERIFY(r.outText().contains("code,name"));
}

// help2man builds the manual page from this line: program, package, version.
void TestRegionDb::versionNamesPackageAndVersion()
{
    const Run r = regiondb({"--version"});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.outText(), QStringLiteral("regiondb (Quvexa) " QUVEXA_VERSION "\n"));
    QCOMPARE(r.err, QString());
}

void TestRegionDb::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing") << QStringList{} << "no command given";
    QTest::newRow("unknown") << QStringList{"frobnicate"} << "unknown command 'frobnicate'";
    QTest::newRow("write one file") << QStringList{"write", "a.csv"} << "write takes INPUT.csv and OUTPUT.mdb";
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
    QTest::newRow("short code") << QByteArray("110000,北京市\n\n11000,x\n") << 3 << "code \"11000\" is not six digits";
    QTest::newRow("letters in code") << QByteArray("11000X,x\n") << 1 << "code \"11000X\" is not six digits";
    QTest::newRow("full-width digits") << QByteArray("１１００００,x\n") << 1
                                       << "code \"１１００００\" is not six digits";
    QTest::newRow("empty name") << QByteArray("110000,\n") << 1 << "empty name";
    QTest::newRow("blank name") << QByteArray("110000,  \r\n") << 1 << "empty name";
    QTest::newRow("invalid utf-8") << QByteArray("110000,北京市\n120000,\xe5\xa4\n") << 2 << "invalid UTF-8";
    QTest::newRow("gbk bytes") << QByteArray("110000,\xb1\xb1\xbe\xa9\n") << 1 << "invalid UTF-8";
    QTest::newRow("control character") << QByteArray("110000,北京\t市\n") << 1
                                       << "name contains control character U+0009";
    QTest::newRow("header not first") << QByteArray("110000,北京市\ncode,name\n") << 2
                                      << "code \"code\" is not six digits";
    QTest::newRow("name too long") << "110000," + QByteArray(256, 'n') + "\n" << 1 << "name longer than 255 characters";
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
    QCOMPARE(readFile(output), QByteArray("the previous database"));
    QCOMPARE(QDir(work.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"in.csv", "out.mdb"}));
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
    QTest::newRow("bom, crlf, blank lines") << QByteArray("\xef\xbb\xbf"
                                                          "code,name\r\n\r\n110000,北京市\r\n\r\n110101,东城区\r\n\r\n")
                                            << two;
    QTest::newRow("no final newline") << QByteArray("110000,北京市\n110101,东城区") << two;
    QTest::newRow("spaces around fields") << QByteArray(" 110000 , 北京市 \n110101,东城区\n") << two;
    QTest::newRow("stored order, not sorted") << QByteArray("810000,香港特别行政区\n110000,Beijing\n")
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
    QCOMPARE(l.outText(), listing);
}

void TestRegionDb::writeKeepsDuplicatesWithWarnings()
{
    const QString input = dir.filePath("duplicates.csv");
    const QString output = dir.filePath("duplicates.mdb");
    QVERIFY(writeFile(input,
                      "code,name\n110000,北京市\n110100,市辖区\n110105,朝阳区\n"
                      "110105,朝阳\n\n110100,重复\n110105,第三\n"));
    const Run w = regiondb({"write", input, output});
    QCOMPARE(w.exitCode, 0);
    QCOMPARE(w.err,
             QStringLiteral("%1:5: duplicate code 110105 (first on line 4); the lookup finds the first\n"
                            "%1:7: duplicate code 110100 (first on line 3); the lookup finds the first\n"
                            "%1:8: duplicate code 110105 (first on line 4); the lookup finds the first\n")
                 .arg(input));

    const Run l = regiondb({"list", output});
    QCOMPARE(l.exitCode, 0);
    QCOMPARE(l.outText(),
             QStringLiteral("110000,北京市\n110100,市辖区\n110105,朝阳区\n110105,朝阳\n"
                            "110100,重复\n110105,第三\n"));
    const Run q = regiondb({"lookup", output, "110105491231002"});
    QCOMPARE(q.exitCode, 0);
    QCOMPARE(q.outText(),
             QStringLiteral("province 110000: 北京市\ncity 110100: 市辖区\n"
                            "county 110105: 朝阳区\n"));
}

void TestRegionDb::writeDatesFromSourceDateEpoch()
{
#ifdef Q_OS_WIN
    QSKIP("mdb-export is mdbtools' Linux program; the Linux run reads the file with it");
#endif
    const QString input = dir.filePath("epoch.csv");
    QVERIFY(writeFile(input, "110000,北京市\n"));
    auto writeWith = [&](const QString &epoch, const QString &output) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (epoch.isNull())
            env.remove("SOURCE_DATE_EPOCH");
        else
            env.insert("SOURCE_DATE_EPOCH", epoch);
        return testsupport::runProcess(QStringLiteral(REGIONDB_PATH), {"write", input, output},
                                       testsupport::ProcessOptions().env(env));
    };
    auto catalogDates = [](const QString &path) {
        const Run exported =
            testsupport::runProcess(QStringLiteral("mdb-export"), {"-T", "%Y-%m-%d %H:%M:%S", path, "MSysObjects"});
        QSet<QString> dates;
        const QStringList lines = exported.outText().split('\n');
        for (const QString &line : lines.mid(1)) {
            const QStringList cells = line.split(',');
            if (cells.size() > 5)
                dates << cells[4] << cells[5];
        }
        return QStringList(dates.cbegin(), dates.cend());
    };

    const QString fixed = dir.filePath("epoch-default.mdb");
    QCOMPARE(writeWith(QString(), fixed).exitCode, 0);
    QCOMPARE(catalogDates(fixed), QStringList{"\"2000-01-01 00:00:00\""});

    const QString a = dir.filePath("epoch-a.mdb");
    const QString b = dir.filePath("epoch-b.mdb");
    QCOMPARE(writeWith("1700000000", a).exitCode, 0);
    QCOMPARE(writeWith("1700000000", b).exitCode, 0);
    QCOMPARE(catalogDates(a), QStringList{"\"2023-11-14 22:13:20\""});
    QCOMPARE(readFile(b), readFile(a));

    const QString never = dir.filePath("epoch-bad.mdb");
    const Run bad = writeWith("yesterday", never);
    QCOMPARE(bad.exitCode, 1);
    QCOMPARE(bad.err, QStringLiteral("regiondb: SOURCE_DATE_EPOCH is not a number of seconds\n"));
    QVERIFY(!QFile::exists(never));
}

void TestRegionDb::writeIsDeterministic()
{
    const QString a = dir.filePath("first.mdb");
    const QString b = dir.filePath("second.mdb");
    QCOMPARE(regiondb({"write", QStringLiteral(REGIONS_CSV), a}).exitCode, 0);
    QCOMPARE(regiondb({"write", QStringLiteral(REGIONS_CSV), b}).exitCode, 0);
    const QByteArray first = readFile(a);
    QVERIFY(first.size() > 0);
    QCOMPARE(readFile(b), first);
}

void TestRegionDb::listRejectsWhatItCannotRead_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");

    auto database = [](jet::TableSpec table) {
        jet::DatabaseSpec db;
        db.tables.append(table);
        return jet::writeDatabase(db);
    };
    QTest::newRow("missing") << QByteArray() << "cannot read the file";
    QTest::newRow("text file") << QByteArray("code,name\n110000,北京市\n") << "not an Access database, or damaged";
    QTest::newRow("no city table") << database({"regions", {{"code", 6}, {"name", 50}}, {{"110000", "北京市"}}})
                                   << "no table named city";
    QTest::newRow("city without name") << database({"city", {{"code", 6}, {"title", 50}}, {{"110000", "北京市"}}})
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
    QCOMPARE(r.outText(), QString());
}

void TestRegionDb::bundledDatabaseMatchesCsv()
{
#ifdef Q_OS_WIN
    QSKIP("mdb-export is mdbtools' Linux program; the Linux run reads the file with it");
#endif
    QList<region::RegionRow> regions;
    QString error;
    QVERIFY2(region::readRegionsCsv(QStringLiteral(REGIONS_CSV), &regions, &error), qPrintable(error));
    QVERIFY(regions.size() > 3000); // the national table, not a stub
    QString rows;
    for (const region::RegionRow &r : regions)
        rows += r.code + u',' + r.name + u'\n';

    // mdb-export prints a header line and, unquoted, exactly the rows.
    const Run exporter =
        testsupport::runProcess(QStringLiteral("mdb-export"), {"-Q", QStringLiteral(BUNDLED_MDB), "city"});
    QVERIFY2(exporter.exitCode != -1, "mdb-export (package mdbtools) did not run");
    QCOMPARE(exporter.exitCode, 0);
    QCOMPARE(exporter.outText(), "code,name\n" + rows);

    const Run list = regiondb({"list", QStringLiteral(BUNDLED_MDB)});
    QCOMPARE(list.exitCode, 0);
    QCOMPARE(list.outText(), rows);
}

QTEST_GUILESS_MAIN(TestRegionDb)
#include "tst_regiondb.moc"
