// Every writer output, the bundled database included, opened with Jackcess:
// a strict reader that, like Access, finds tables through the catalog's
// Tables container and reads the system tables. Each table must read back
// row for row. Every Jet 4 file must also take the edits that make a file
// grow, by Jackcess, which takes every new page from the database's
// free-page map: a row renamed longer, a row deleted and 300 rows added
// (Jackcess opens Jet 3 files read-only). The lookup then finds every name.
// Jackcess is not packaged for Debian: the test runs when the build is given
// its class path (QUVEXA_JACKCESS_CLASSPATH) and a JDK.
#include "tests/writer/fixtures.h"
#include "region/list/regionlist.h"
#include "region/lookup/regionlookup.h"

#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

Q_DECLARE_METATYPE(QList<jet::TableSpec>)

namespace {

QString escape(const QString &text)
{
    QString out = text;
    return out.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'\t', QStringLiteral("\\t"))
        .replace(u'\n', QStringLiteral("\\n"));
}

// What ReadWithJackcess prints for these tables; Jackcess lists tables by
// name.
QString expected(QList<jet::TableSpec> tables)
{
    std::sort(tables.begin(), tables.end(), [](const jet::TableSpec &a, const jet::TableSpec &b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    QString out;
    for (const jet::TableSpec &t : tables) {
        out += "table " + t.name + u'\n';
        for (const QList<jet::Cell> &row : t.rows) {
            QStringList cells;
            for (const jet::Cell &c : row)
                cells.append(c ? u'+' + escape(*c) : QStringLiteral("-"));
            out += cells.join(u'\t') + u'\n';
        }
    }
    return out;
}

// The edit ReadWithJackcess --edit makes to a table: its first row up to 120
// characters longer in the widest text column, its second row deleted, 300
// rows added.
jet::TableSpec edited(jet::TableSpec t)
{
    qsizetype widest = 0;
    for (qsizetype c = 1; c < t.columns.size(); ++c) {
        if (t.columns[c].maxLength > t.columns[widest].maxLength)
            widest = c;
    }
    const int width = t.columns[widest].maxLength;
    if (!t.rows.isEmpty()) {
        const QString old = t.rows[0][widest].value_or(QString());
        t.rows[0][widest] = old + QString(std::clamp<qsizetype>(width - old.size(), 0, 120), QChar(0x957f));
    }
    if (t.rows.size() > 1)
        t.rows.removeAt(1);
    for (int i = 0; i < 300; ++i) {
        QList<jet::Cell> row;
        for (qsizetype c = 0; c < t.columns.size(); ++c) {
            row.append(c == widest ? QStringLiteral("新增%1").arg(i)
                                   : QString::number(900000 + i).left(t.columns[c].maxLength));
        }
        t.rows.append(row);
    }
    return t;
}

// The table to edit: city where there is one, else the first by name.
qsizetype tableToEdit(const QList<jet::TableSpec> &tables)
{
    qsizetype chosen = 0;
    for (qsizetype i = 0; i < tables.size(); ++i) {
        if (tables[i].name == u"city")
            return i;
        if (tables[i].name.compare(tables[chosen].name, Qt::CaseInsensitive) < 0)
            chosen = i;
    }
    return chosen;
}

} // namespace

class TestJackcess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsBackEveryRow_data();
    void readsBackEveryRow();
    void growsByJackcessEdits_data();
    void growsByJackcessEdits();

private:
    QString run(const QStringList &args, int *exitCode, QString *err);
    QList<jet::TableSpec> nationalTables();

    QTemporaryDir dir;
    QString java;
    QString classPath;
};

void TestJackcess::initTestCase()
{
    const QString jackcess = QStringLiteral(JACKCESS_CLASSPATH);
    java = QStandardPaths::findExecutable("java");
    const QString javac = QStandardPaths::findExecutable("javac");
    if (jackcess.isEmpty())
        QSKIP("Jackcess not configured: build with -DQUVEXA_JACKCESS_CLASSPATH=<its jars>");
    if (java.isEmpty() || javac.isEmpty())
        QSKIP("no JDK (java, javac) on this machine");
    QVERIFY(dir.isValid());
    QProcess compile;
    compile.start(javac, {"-d", dir.path(), "-cp", jackcess, QStringLiteral(READER_SOURCE)});
    QVERIFY(compile.waitForFinished(120000));
    QVERIFY2(compile.exitCode() == 0, compile.readAllStandardError().constData());
    classPath = dir.path() + u':' + jackcess;
}

QString TestJackcess::run(const QStringList &args, int *exitCode, QString *err)
{
    QProcess p;
    // Jackcess reads Jet 3 text as code page 1252 unless told otherwise; the
    // writer's Jet 3 files are code page 936.
    p.start(java, QStringList{"-Dcom.healthmarketscience.jackcess.charset.VERSION_3=GBK", "-cp", classPath,
                              "ReadWithJackcess"} + args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit) {
        *exitCode = -1;
        return {};
    }
    *exitCode = p.exitCode();
    *err = QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The table the bundled database holds, as written from REGIONS_CSV.
QList<jet::TableSpec> TestJackcess::nationalTables()
{
    QList<region::RegionRow> regions;
    QString error;
    if (!region::readRegionsCsv(QStringLiteral(REGIONS_CSV), &regions, &error))
        qFatal("%s", qPrintable(error));
    jet::TableSpec city{"city", {{"code", 6}, {"name", 255}}, {}};
    for (const region::RegionRow &r : regions)
        city.rows.append({r.code, r.name});
    return {city};
}

void TestJackcess::readsBackEveryRow_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("tables");

    QTest::newRow("bundled sfzq6.mdb") << QStringLiteral(BUNDLED_MDB) << expected(nationalTables());
    int n = 0;
    for (const Fixture &f : writerFixtures()) {
        const QString path = dir.filePath(QStringLiteral("f%1.mdb").arg(n++));
        QString error;
        if (!jet::writeDatabaseFile(path, f.db, &error))
            qFatal("fixture %s: %s", f.name, qPrintable(error));
        QTest::newRow(f.name) << path << expected(f.db.tables);
    }
}

void TestJackcess::readsBackEveryRow()
{
    QFETCH(QString, file);
    QFETCH(QString, tables);
    int exitCode = -1;
    QString err;
    const QString out = run({file}, &exitCode, &err);
    QVERIFY2(exitCode == 0, qPrintable(err));
    QCOMPARE(out, tables);
}

void TestJackcess::growsByJackcessEdits_data()
{
    QTest::addColumn<QString>("file"); // edited in place
    QTest::addColumn<QString>("table");
    QTest::addColumn<QList<jet::TableSpec>>("tables"); // after the edits

    const QByteArray bundled = [] {
        QFile f(QStringLiteral(BUNDLED_MDB));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QVERIFY(!bundled.isEmpty());
    QString error;
    int n = 0;
    auto add = [&](const char *name, const QList<jet::TableSpec> &tables, const QByteArray &bytes) {
        const QString path = dir.filePath(QStringLiteral("edited%1.mdb").arg(n++));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        QList<jet::TableSpec> after = tables;
        const qsizetype t = tableToEdit(after);
        after[t] = edited(after[t]);
        QTest::newRow(name) << path << after[t].name << after;
    };
    add("bundled sfzq6.mdb", nationalTables(), bundled);
    for (const Fixture &f : writerFixtures()) {
        if (f.db.format != jet::Version::Jet4)
            continue;
        const QByteArray bytes = jet::writeDatabase(f.db, &error);
        if (bytes.isEmpty())
            qFatal("fixture %s: %s", f.name, qPrintable(error));
        add(f.name, f.db.tables, bytes);
    }
}

void TestJackcess::growsByJackcessEdits()
{
    QFETCH(QString, file);
    QFETCH(QString, table);
    QFETCH(QList<jet::TableSpec>, tables);
    const qint64 before = QFileInfo(file).size();
    int exitCode = -1;
    QString err;
    const QString out = run({"--edit", table, file}, &exitCode, &err);
    QVERIFY2(exitCode == 0, qPrintable(err));
    QCOMPARE(out, expected(tables));
    QVERIFY(QFileInfo(file).size() > before);

    // The lookup finds every code's first name in the edited city table.
    const jet::TableSpec *city = nullptr;
    for (const jet::TableSpec &t : tables) {
        if (t.name == u"city")
            city = &t;
    }
    if (!city)
        return;
    qsizetype codeColumn = -1, nameColumn = -1;
    for (qsizetype c = 0; c < city->columns.size(); ++c) {
        if (city->columns[c].name == u"code")
            codeColumn = c;
        if (city->columns[c].name == u"name")
            nameColumn = c;
    }
    if (codeColumn < 0 || nameColumn < 0)
        return;
    region::LookupStatus status;
    std::unique_ptr<region::Connection> cn = region::Connection::open(file, &status);
    QVERIFY(cn);
    std::unique_ptr<region::Recordset> rs = region::Recordset::open(*cn, QStringLiteral("city"), &status);
    QVERIFY(rs);
    QSet<QString> seen;
    for (const QList<jet::Cell> &row : city->rows) {
        if (!row[codeColumn] || seen.contains(*row[codeColumn]))
            continue;
        seen.insert(*row[codeColumn]);
        const region::LookupResult r = rs->findFirst(*row[codeColumn]);
        QCOMPARE(r.status, region::LookupStatus::Found);
        QCOMPARE(r.name, row[nameColumn].value_or(QString()));
    }
    QVERIFY(seen.size() >= 300);
}

QTEST_GUILESS_MAIN(TestJackcess)
#include "tst_jackcess.moc"
