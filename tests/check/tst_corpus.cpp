// Cross-check on the generated corpus: every row's verdict from quvexa-check
// equals the label gencorpus gave it, with the bundled national table, and
// no row of citizen numbers is taken for another document: the document
// rules leave the citizen number's verdicts as they were.

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestCorpus : public QObject {
    Q_OBJECT

private slots:
    void verdictsEqualLabels();
};

void TestCorpus::verdictsEqualLabels()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString corpus = dir.filePath(QStringLiteral("corpus.csv"));
    const QString checked = dir.filePath(QStringLiteral("checked.csv"));
    const int rows = 200000;

    QProcess gen;
    gen.setStandardOutputFile(corpus);
    gen.start(QStringLiteral(GENCORPUS_BIN),
              {QStringLiteral("--rows=%1").arg(rows), QStringLiteral("--seed=7"), QStringLiteral("--today=2025-06-30"),
               QStringLiteral("--db=" BUNDLED_MDB)});
    QVERIFY(gen.waitForFinished(60000));
    QCOMPARE(gen.exitCode(), 0);

    QProcess check;
    check.start(QStringLiteral(QUVEXA_CHECK_BIN),
                {corpus, QStringLiteral("-o"), checked, QStringLiteral("--lang"), QStringLiteral("en"),
                 QStringLiteral("--today"), QStringLiteral("2025-06-30"), QStringLiteral("--db"),
                 QStringLiteral(BUNDLED_MDB), QStringLiteral("--jobs"), QStringLiteral("2")});
    QVERIFY(check.waitForFinished(120000));
    QVERIFY2(check.exitCode() == 0, check.readAllStandardError().constData());

    QFile f(checked);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    QVERIFY(all.startsWith("\xEF\xBB\xBFlabel,身份证号码,number18,verdict,"));
    const QList<QByteArray> lines = all.split('\n');
    QCOMPARE(lines.size(), rows + 2); // header, rows, and the empty piece after the last line end
    QHash<QByteArray, int> labels;
    QHash<QByteArray, int> types;
    for (int i = 1; i <= rows; ++i) {
        const QList<QByteArray> fields = lines.at(i).split(',');
        QCOMPARE(fields.size(), 14); // label, number, and the twelve appended columns
        if (fields.at(0) != fields.at(3))
            QFAIL(qPrintable(QStringLiteral("line %1: %2").arg(i + 1).arg(QString::fromUtf8(lines.at(i)))));
        ++labels[fields.at(0)];
        // 810000 and 820000 are in the table: their numbers are permits.
        const QByteArray &type = fields.at(10);
        if (type != "resident-id" && type != "unrecognised"
            && !(type == "hk-macao-residence-permit"
                 && (fields.at(1).startsWith("81") || fields.at(1).startsWith("82"))))
            QFAIL(qPrintable(QStringLiteral("line %1: %2").arg(i + 1).arg(QString::fromUtf8(lines.at(i)))));
        ++types[type];
        // A valid number carries its names, date and sex.
        if (fields.at(3) == "valid") {
            QVERIFY(!fields.at(4).isEmpty() && !fields.at(7).isEmpty() && !fields.at(8).isEmpty());
            QCOMPARE(fields.at(2), fields.at(1));
        }
    }
    // Every verdict occurs, and the corpus holds rows no document's shape
    // fits as well as citizen numbers.
    QCOMPARE(labels.size(), 11);
    QVERIFY(types.value("resident-id") > 0 && types.value("unrecognised") > 0);
}

QTEST_GUILESS_MAIN(TestCorpus)
#include "tst_corpus.moc"
