// regiondb's lookup command: the window's three lookups on the command line,
// checked for their exact output, error text and exit status.

#include "region/lookup/regionlookup.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

Run regiondb(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(REGIONDB_PATH), args);
    Run r;
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

class LookupRegionDb : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;

private slots:
    void lookup_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QString bundled = QStringLiteral(QUVEXA_BUNDLED_MDB);
        const QString missing = m_dir.filePath(QStringLiteral("no-such-database.mdb"));
        QTest::newRow("bundled, 110105") << bundled << "110105199001011234" << 0
                                         << "province 110000: 北京市\ncity 110100: 市辖区\ncounty 110105: 朝阳区\n"
                                         << "";
        QTest::newRow("bundled, no such region") << bundled << "990101" << 0
                                                 << "province 990000: \ncity 990100: \ncounty 990101: \n" << "";
        QTest::newRow("missing database")
            << missing << "110105" << 1 << ""
            << missing + ": " + region::describe(region::LookupStatus::Unreadable) + "\n";
    }
    void lookup()
    {
        QFETCH(QString, database);
        QFETCH(QString, number);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Run r = regiondb({QStringLiteral("lookup"), database, number});
        QCOMPARE(r.err, err);
        QCOMPARE(r.out, out);
        QCOMPARE(r.exitCode, exitCode);
    }
};

QTEST_GUILESS_MAIN(LookupRegionDb)
#include "tst_lookup_regiondb.moc"
