// The workbook library against LibreOffice: kinds.fods saved by soffice as
// .xlsx and .xls once per run and read through the table of cell kinds; the
// checked workbook written from LibreOffice's .xlsx, and LibreOffice's CSV
// of it (which also shows the checked workbook as LibreOffice reads it).

#include "tests/workbook/workbookfixtures.h"
#include "workbook/filekind.h"
#include "workbook/readlimits.h"
#include "workbook/workbookreader.h"
#include "workbook/workbookwriter.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <array>

using namespace workbooktest;

class WorkbookLibreOfficeTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_soffice;
    QMap<QString, SheetRows> m_sheets;
    QString m_csv; // LibreOffice's CSV of the checked workbook

    QString path(const QString &name) const { return QDir(m_dir.path()).filePath(name); }

    // soffice with a profile of its own, so it neither needs nor touches one
    // in the home directory; --convert-to takes a few seconds.
    bool convert(const QString &input, const QString &filter, QString *error)
    {
        const QString profile = QUrl::fromLocalFile(path(QStringLiteral("profile"))).toString();
        return run(m_soffice,
                   {QStringLiteral("-env:UserInstallation=%1").arg(profile), QStringLiteral("--headless"),
                    QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"), m_dir.path(), input},
                   nullptr, error, 240000);
    }

private slots:
    void initTestCase()
    {
        m_soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (m_soffice.isEmpty())
            QSKIP("soffice is not installed (Debian's libreoffice-calc-nogui, scripts/setup-debian.sh)");
        QVERIFY(m_dir.isValid());
        QVERIFY(QFile::copy(QStringLiteral(WORKBOOK_FIXTURES "/kinds.fods"), path(QStringLiteral("libreoffice.fods"))));
        QString error;
        for (const QString &format : {QStringLiteral("xlsx"), QStringLiteral("xls")})
            QVERIFY2(convert(path(QStringLiteral("libreoffice.fods")), format, &error), qPrintable(error));

        workbook::WorkbookReader reader;
        QVERIFY2(reader.open(path(QStringLiteral("libreoffice.xlsx")), {QStringLiteral("名单"), 0}),
                 qPrintable(reader.errorString()));
        workbook::WorkbookWriter writer;
        QVERIFY(writer.open(path(QStringLiteral("checked.xlsx")), "名单"));
        while (const workbook::Row *row = reader.next()) {
            const std::array<std::string_view, 1> appended{row->number == 1 ? "核验" : "已读"};
            QVERIFY(writer.writeRow(row->cells, appended, false));
        }
        QVERIFY(!reader.failed());
        QVERIFY(writer.commit());
        // UTF-8, the first sheet (written as checked-名单.csv).
        QVERIFY2(convert(path(QStringLiteral("checked.xlsx")),
                         QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,1"),
                         &error),
                 qPrintable(error));
        m_csv = QDir(m_dir.path()).entryList({QStringLiteral("checked*.csv")}).value(0);
        QVERIFY2(!m_csv.isEmpty(), "soffice wrote no CSV");
    }

    void fileKinds_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("kind");
        QTest::newRow("xlsx") << "libreoffice.xlsx" << int(workbook::FileKind::Xlsx);
        QTest::newRow("xls") << "libreoffice.xls" << int(workbook::FileKind::Xls);
        QTest::newRow("csv") << m_csv << int(workbook::FileKind::Text);
    }

    void fileKinds()
    {
        QFETCH(QString, file);
        QFETCH(int, kind);
        workbook::FileIdentity identity;
        QString error;
        QVERIFY2(workbook::identifyFile(path(file), &identity, &error), qPrintable(error));
        QCOMPARE(int(identity.kind), kind);
    }

    void cellKinds_data()
    {
        addCellKindColumns();
        addCellKindRows(LibreOfficeXlsx);
        addCellKindRows(LibreOfficeXls);
    }

    void cellKinds() { checkCellKind(m_dir.path(), &m_sheets); }

    void rowNumbers_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xlsx") << "libreoffice.xlsx";
        QTest::newRow("xls") << "libreoffice.xls";
    }

    void rowNumbers()
    {
        QFETCH(QString, file);
        SheetRows rows;
        QString error;
        QVERIFY2(readSheet(path(file), {QStringLiteral("名单"), 0}, &rows, &error), qPrintable(error));
        QCOMPARE(rows.keys(), kindsRowNumbers());
    }

    // LibreOffice stores every text as a shared string (and an .xls keeps
    // them in its string table): the text a row names counts toward the
    // row's limit all the same.
    void sharedTextWithinLimits_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xlsx") << "libreoffice.xlsx";
        QTest::newRow("xls") << "libreoffice.xls";
    }

    void sharedTextWithinLimits()
    {
        QFETCH(QString, file);
        workbook::ReadLimits limits;
        limits.maxRowBytes = 4;
        workbook::WorkbookReader reader(limits);
        QVERIFY(reader.open(path(file), {QStringLiteral("名单"), 0}));
        QVERIFY(!reader.next());
        QVERIFY(reader.failed());
        QCOMPARE(reader.errorString(), QStringLiteral("sheet \"名单\", row 1: holds more than 4 bytes of text"));
    }

    void truncatedXls()
    {
        QFile whole(path(QStringLiteral("libreoffice.xls")));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        QFile cut(path(QStringLiteral("truncated.xls")));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        QCOMPARE(cut.write(bytes.left(bytes.size() / 2)), bytes.size() / 2);
        cut.close();
        workbook::WorkbookReader reader;
        QVERIFY(!reader.open(cut.fileName()));
        QVERIFY2(reader.errorString().contains(QLatin1String("damaged")), qPrintable(reader.errorString()));
    }

    // LibreOffice reads the checked workbook: the 18-digit number it had
    // stored as a number comes back as the text of its surviving digits, the
    // date as a date, and the appended column is there.
    void checkedWorkbookReadByLibreOffice()
    {
        QFile csv(path(m_csv));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n'));
        QVERIFY(lines.size() >= 18);
        QCOMPARE(lines.at(0).trimmed(), QStringLiteral("类型,值,后,核验"));
        QCOMPARE(lines.at(5).trimmed(), QStringLiteral("18 digits as number,110101199003071000,,已读"));
        QCOMPARE(lines.at(8).trimmed(), QStringLiteral("date,1990-03-07,,已读"));
    }
};

QTEST_GUILESS_MAIN(WorkbookLibreOfficeTest)
#include "tst_workbook_libreoffice.moc"
