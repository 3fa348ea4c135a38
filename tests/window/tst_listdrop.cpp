// A list dropped on the window: drag events as the window system delivers
// them, the progress dialog, the save question and the summary answered here,
// the saved file, and number entry and the query going on while a list runs.

#include "listcheck/summarycounts.h"
#include "tests/support/cityfixture.h"
#include "tests/support/files.h"
#include "tests/window/formharness.h"
#include "window/listdrop.h"
#include "workbook/workbookreader.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <atomic>

namespace {

const QString kNotice = QStringLiteral("█ 查询完毕！如需显示详细资料，请咨询QQ客服：")
    + QStringLiteral(QUVEXA_SUPPORT_NUMBER) + QStringLiteral(" █");

using testsupport::readFile;
using testsupport::writeFile;

bool writeCityTable(const QString &path)
{
    return testsupport::writeCityDatabase(path, {{"110000", "北京市"}, {"110100", "市辖区"}, {"110105", "朝阳区"}},
                                          {.codeLength = 6, .nameLength = 50});
}

// One number per verdict the fixture database can tell apart.
QString unknownRegion()
{
    return QStringLiteral("12345619800101001") + identity::IdJY(QStringLiteral("12345619800101001"));
}

struct Row {
    QString number;
    QString verdict;
    QString type;
};

QList<Row> listRows()
{
    return {{"11010519491231002X", "有效", "居民身份证"},
            {"110105491231002", "有效（15位已升级）", "居民身份证"},
            {"110105194912310021", "校验码错误", "居民身份证"},
            {unknownRegion(), "地区代码未知", "居民身份证"},
            {"1101051949123", "位数错误", "未识别"},
            {"830000197608150047", "有效", "台湾居民居住证"},
            {"A123456(3)", "其他证件", "香港身份证"}};
}

// The rows of a CSV file the check wrote: no quoted fields in these fixtures.
QList<QStringList> csvRows(const QString &path)
{
    QString text = QString::fromUtf8(readFile(path));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QList<QStringList> rows;
    for (const QString &line : text.split(QStringLiteral("\r\n")).join(u'\n').split(u'\n', Qt::SkipEmptyParts))
        rows << line.split(u',');
    return rows;
}

// The rows of the checked sheet of a workbook, each cell as its text.
QList<QStringList> workbookRows(const QString &path)
{
    QList<QStringList> rows;
    workbook::WorkbookReader reader;
    if (!reader.open(path, {QString(), 1}))
        return rows;
    while (const workbook::Row *row = reader.next()) {
        QStringList cells;
        for (const workbook::Cell &cell : row->cells)
            cells << QString::fromUtf8(cell.text.data(), qsizetype(cell.text.size()));
        rows << cells;
    }
    return rows;
}

// Holds the worker before the real check until the test opens it or the run
// is cancelled, so that the test acts while a list is known to run.
struct Gate {
    std::atomic_bool open{false};

    void pass(const std::atomic_bool *cancel) const
    {
        while (!open && !*cancel)
            QThread::msleep(1);
    }
};

// The form with its region database, its drop handler and the two dialog
// seams answered: the save question with `saveAnswer` (a path relative to
// the list's folder, or empty to decline), the summary recorded.
struct DropHarness : FormHarness {
    QTemporaryDir lists;
    window::ListDrop *drop = nullptr;
    QStringList proposed;
    QString saveAnswer = QStringLiteral("roster-核验结果.csv");
    QList<listcheck::Summary> summaries;
    QStringList savedFiles;
    Gate gate;

    DropHarness()
    {
        drop = form->findChild<window::ListDrop *>();
        drop->setSaveQuestion([this](const QString &path) {
            proposed << path;
            return saveAnswer.isEmpty() ? QString() : lists.filePath(saveAnswer);
        });
        drop->setSummary([this](const listcheck::Summary &summary, const QString &saved) {
            summaries << summary;
            savedFiles << saved;
        });
    }

    ~DropHarness() { gate.open = true; }

    bool ready() { return FormHarness::ready() && lists.isValid() && drop && writeCityTable(databasePath()); }

    // The check holds after reporting half of the list read, 7 rows, until
    // the gate opens.
    void holdRuns()
    {
        drop->setCheck([this](const QString &input, const QString &output, const listcheck::RunOptions &options,
                              listcheck::Summary *summary,
                              const std::function<void(const listcheck::Progress &)> &progress,
                              const std::atomic_bool *cancel, QString *error) {
            progress({500, 1000, 7});
            gate.pass(cancel);
            return listcheck::checkList(input, output, options, summary, progress, cancel, error);
        });
    }

    void emptyOldNo() const
    {
        clickInto(oldNo());
        QTest::keyClick(oldNo(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(oldNo(), Qt::Key_Backspace);
    }

    QString list(const QString &name) const { return lists.filePath(name); }

    QString writeRoster(const QString &name = QStringLiteral("roster.csv")) const
    {
        QByteArray csv = "姓名,身份证号码\n";
        int i = 0;
        for (const Row &row : listRows())
            csv += "某" + QByteArray::number(++i) + "," + row.number.toUtf8() + "\n";
        return writeFile(list(name), csv) ? list(name) : QString();
    }

    // The same roster as a workbook openpyxl wrote at build time, the
    // numbers as text.
    bool writeWorkbookRoster(const QString &name) const
    {
        return QFile::copy(QStringLiteral(WINDOW_ROSTER_XLSX), list(name));
    }

    // The files in the list folder, in code point order.
    QStringList listFolder() const
    {
        QStringList names = QDir(lists.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }

    // The user clicks the card to bring it back to the front, should the
    // window system have made the progress dialog the active window.
    bool activateForm() const
    {
        form->windowHandle()->requestActivate();
        return QTest::qWaitFor([this] { return QApplication::activeWindow() == form.get(); });
    }

    QProgressDialog *progress() const { return form->findChild<QProgressDialog *>(); }

    // Sends a drag carrying `mime` to `target` as the window system does:
    // enter, then the drop when the enter was accepted. Returns whether the
    // drop was accepted; false when the enter was refused.
    static bool dragAndDrop(QWidget *target, QMimeData *mime)
    {
        const QPoint at(target->width() / 2, target->height() / 2);
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(at), enter.dropAction(), mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &drop);
        return drop.isAccepted();
    }

    bool dropFiles(const QStringList &paths, QWidget *target = nullptr) const
    {
        QMimeData mime;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(path);
        mime.setUrls(urls);
        return dragAndDrop(target ? target : form.get(), &mime);
    }

    bool waitForEnd() const
    {
        QSignalSpy ended(drop, &window::ListDrop::runEnded);
        return !drop->isRunning() || ended.wait(30000);
    }
};

} // namespace

class TestListDrop : public QObject {
    Q_OBJECT

private slots:
    void refusedDrags_data();
    void refusedDrags();
    void checkAndSave_data();
    void checkAndSave();
    void outcomes_data();
    void outcomes();
    void entryAndQueryWhileAListRuns();
    void closingTheWindowCancels();
    void onlyProblemsTickedInTheSaveDialog();
};

void TestListDrop::refusedDrags_data()
{
    QTest::addColumn<QStringList>("files"); // names in the list folder; "!text" carries text, not files
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("csv") << QStringList{"a.csv"} << "Form1" << true;
    QTest::newRow("TXT, any case") << QStringList{"a.TXT"} << "Form1" << true;
    QTest::newRow("csv over the number box") << QStringList{"a.csv"} << "OldNo" << true;
    QTest::newRow("csv over the status line") << QStringList{"a.csv"} << "State" << true;
    QTest::newRow("workbook") << QStringList{"a.xlsx"} << "Form1" << true;
    QTest::newRow("old workbook, any case") << QStringList{"a.XLS"} << "Form1" << true;
    QTest::newRow("web system's table") << QStringList{"a.html"} << "Form1" << true;
    QTest::newRow("Excel 2003 XML") << QStringList{"a.xml"} << "Form1" << true;
    QTest::newRow("OpenDocument") << QStringList{"a.ods"} << "Form1" << false;
    QTest::newRow("no suffix") << QStringList{"csv"} << "Form1" << false;
    QTest::newRow("two lists") << QStringList{"a.csv", "b.csv"} << "Form1" << false;
    QTest::newRow("text, not a file") << QStringList{"!text"} << "Form1" << false;
    QTest::newRow("text over the number box, as before") << QStringList{"!text"} << "OldNo" << true;
}

// A drag is taken only when it carries one list file, wherever on the card it
// is; anything else is refused, or left to the control under it as before.
void TestListDrop::refusedDrags()
{
    QFETCH(QStringList, files);
    QFETCH(QString, target);
    QFETCH(bool, accepted);

    DropHarness h;
    QVERIFY(h.ready());
    QWidget *over = target == u"Form1" ? h.form.get() : h.widget(target.toLatin1().constData());
    QVERIFY(over);
    QMimeData mime;
    if (files == QStringList{"!text"}) {
        mime.setText(QStringLiteral("11010519491231002X"));
    } else {
        QList<QUrl> urls;
        for (const QString &name : files)
            urls << QUrl::fromLocalFile(h.list(name));
        mime.setUrls(urls);
    }
    const QPoint at(over->width() / 2, over->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(over, &enter);
    QCOMPARE(enter.isAccepted(), accepted);
    if (accepted && !files.startsWith(QStringLiteral("!")))
        QCOMPARE(enter.dropAction(), Qt::CopyAction); // the list file stays where it is
    QVERIFY(!h.drop->isRunning());

    if (!accepted) {
        QVERIFY(!DropHarness::dragAndDrop(over, &mime));
        QVERIFY(!h.drop->isRunning());
        QVERIFY(!h.progress());
        QCOMPARE(h.status(), QString());
    }
}

void TestListDrop::checkAndSave_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("header");

    QTest::newRow("csv with header") << "roster.csv" << true;
    QTest::newRow("plain lines") << "roster.txt" << false;
    QTest::newRow("workbook") << "roster.xlsx" << true;
}

void TestListDrop::checkAndSave()
{
    QFETCH(QString, name);
    QFETCH(bool, header);

    DropHarness h;
    QVERIFY(h.ready());
    const QList<Row> rows = listRows();
    const bool workbook = name.endsWith(u".xlsx");
    const QString result = workbook ? QStringLiteral("roster-核验结果.xlsx") : QStringLiteral("roster-核验结果.csv");
    h.saveAnswer = result;
    if (workbook) {
        QVERIFY(h.writeWorkbookRoster(name));
    } else if (header) {
        QVERIFY(!h.writeRoster(name).isEmpty());
    } else {
        QByteArray lines;
        for (const Row &row : rows)
            lines += row.number.toUtf8() + "\r\n";
        QVERIFY(writeFile(h.list(name), lines));
    }
    const QByteArray input = readFile(h.list(name));

    QVERIFY(h.dropFiles({h.list(name)}));
    QVERIFY(h.drop->isRunning());
    QVERIFY(h.progress());
    QVERIFY(h.progress()->isVisible());
    QVERIFY(h.waitForEnd());

    QCOMPARE(h.proposed, QStringList{h.list(result)});
    QCOMPARE(h.status(), QStringLiteral("已核验 7 行，结果已保存"));
    QVERIFY(!h.progress());
    QCOMPARE(readFile(h.list(name)), input);
    QStringList folder{name, result};
    folder.sort();
    QCOMPARE(h.listFolder(), folder);

    const QList<QStringList> saved = workbook ? workbookRows(h.list(result)) : csvRows(h.list(result));
    QCOMPARE(saved.size(), rows.size() + (header ? 1 : 0));
    const int inputColumns = header ? 2 : 1;
    if (header) {
        QCOMPARE(saved.first().mid(0, 2), (QStringList{"姓名", "身份证号码"}));
        QCOMPARE(saved.first().value(inputColumns + 1), QStringLiteral("核验结果"));
        QCOMPARE(saved.first().value(inputColumns + 8), QStringLiteral("证件类型"));
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QStringList &row = saved.at(i + (header ? 1 : 0));
        QCOMPARE(row.value(inputColumns - 1), rows.at(i).number);
        QCOMPARE(row.value(inputColumns + 1), rows.at(i).verdict);
        QCOMPARE(row.value(inputColumns + 8), rows.at(i).type);
        // A workbook's row ends with its last value: 年龄 is empty without a birth date.
        QVERIFY2(row.size() == inputColumns + 12 || (workbook && row.size() >= inputColumns + 9),
                 qPrintable(row.join(u'|')));
    }
    // The region names come from the window's own database; 830000 is in
    // none and named by its type.
    QCOMPARE(saved.at(header ? 1 : 0).mid(inputColumns + 2, 3), (QStringList{"北京市", "市辖区", "朝阳区"}));
    QCOMPARE(saved.at(header ? 6 : 5).mid(inputColumns + 2, 3), (QStringList{"台湾", "", ""}));

    QCOMPARE(h.savedFiles, QStringList{h.list(result)});
    QCOMPARE(h.summaries.size(), 1);
    const listcheck::Summary &summary = h.summaries.first();
    QCOMPARE(summary.rows, qint64(rows.size()));
    qint64 total = 0;
    for (const auto &[verdict, count] : listcheck::verdictCounts(summary, identity::Language::Chinese)) {
        const auto expected =
            std::count_if(rows.begin(), rows.end(), [&](const Row &r) { return r.verdict == verdict; });
        QCOMPARE(count, qint64(expected));
        total += count;
    }
    QCOMPARE(total, qint64(rows.size()));
    total = 0;
    for (const auto &[type, count] : listcheck::typeCounts(summary, identity::Language::Chinese)) {
        const auto expected = std::count_if(rows.begin(), rows.end(), [&](const Row &r) { return r.type == type; });
        QCOMPARE(count, qint64(expected));
        total += count;
    }
    QCOMPARE(total, qint64(rows.size()));
}

void TestListDrop::outcomes_data()
{
    QTest::addColumn<bool>("database");
    QTest::addColumn<QString>("dropped");    // the file dropped, in the list folder
    QTest::addColumn<QString>("saveAnswer"); // relative to the list folder; empty declines
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("status");     // the status line, or its start when it ends in "…"
    QTest::addColumn<QStringList>("folder"); // the list folder afterwards

    const QStringList onlyInput{"roster.csv"};
    QTest::newRow("cancelled") << true << "roster.csv"
                               << "roster-核验结果.csv" << true << "核验已取消，未写入文件" << onlyInput;
    QTest::newRow("save declined") << true << "roster.csv"
                                   << "" << false << "已核验 7 行，结果未保存" << onlyInput;
    QTest::newRow("save onto the list") << true << "roster.csv"
                                        << "roster.csv" << false << "不能覆盖原名单 roster.csv，结果未保存"
                                        << onlyInput;
    QTest::newRow("save into a missing folder") << true << "roster.csv"
                                                << "nowhere/out.csv" << false << "无法保存 out.csv：…" << onlyInput;
    QTest::newRow("list gone before the drop") << true << "gone.csv"
                                               << "gone-核验结果.csv" << false << "无法核验 gone.csv：…" << onlyInput;
    QTest::newRow("no region database") << false << "roster.csv"
                                        << "roster-核验结果.csv" << false << "无法核验 roster.csv：sfzq6.mdb：…"
                                        << onlyInput;
}

// Every way a run can end without a saved result: the status line says so,
// and the list's folder holds what it held before.
void TestListDrop::outcomes()
{
    QFETCH(bool, database);
    QFETCH(QString, dropped);
    QFETCH(QString, saveAnswer);
    QFETCH(bool, cancel);
    QFETCH(QString, status);
    QFETCH(QStringList, folder);

    DropHarness h;
    QVERIFY(h.ready());
    QVERIFY(!h.writeRoster().isEmpty());
    if (!database)
        QVERIFY(QFile::remove(h.databasePath()));
    const QByteArray input = readFile(h.list(QStringLiteral("roster.csv")));
    h.saveAnswer = saveAnswer;
    h.holdRuns();

    QVERIFY(h.dropFiles({h.list(dropped)}));
    QVERIFY(h.progress());
    if (cancel) {
        QPushButton *button = h.progress()->findChild<QPushButton *>();
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    h.gate.open = true;
    QVERIFY(h.waitForEnd());

    // The check's own words follow the file it names; no folder is shown.
    if (status.endsWith(u'…'))
        QVERIFY2(h.status().startsWith(status.chopped(1)) && h.status().size() > status.size()
                     && !h.status().contains(h.lists.path()) && !h.status().contains(h.dir.path()),
                 qPrintable(h.status()));
    else
        QCOMPARE(h.status(), status);
    QCOMPARE(h.listFolder(), folder);
    QCOMPARE(readFile(h.list(QStringLiteral("roster.csv"))), input);
    QVERIFY(h.summaries.isEmpty());
    QCOMPARE(h.proposed.size(), cancel || status.startsWith(QStringLiteral("无法核验")) ? 0 : 1);
    QVERIFY(!h.progress());
}

// While a list runs the card works as ever: typing, leaving the box, the
// query and its status line; a second list is refused. The outcome of the
// run then takes the status line, and the card goes on working.
void TestListDrop::entryAndQueryWhileAListRuns()
{
    DropHarness h;
    QVERIFY(h.ready());
    QVERIFY(!h.writeRoster().isEmpty());
    QVERIFY(!h.writeRoster(QStringLiteral("second.csv")).isEmpty());
    h.holdRuns();

    QVERIFY(h.dropFiles({h.list(QStringLiteral("roster.csv"))}));
    QProgressDialog *progress = h.progress();
    QVERIFY(progress);
    QTRY_COMPARE(progress->value(), 500);
    QVERIFY(progress->labelText().contains(QStringLiteral("7 行")));

    QVERIFY(h.activateForm());
    h.typeAndQuery(QStringLiteral("110105491231002"));
    QCOMPARE(h.newNo()->text(), QStringLiteral("11010519491231002X"));
    QCOMPARE(h.results(), (QStringList{"北京市", "市辖区", "朝阳区", "1949年12月31日", "女", kNotice}));
    QVERIFY(!h.dropFiles({h.list(QStringLiteral("second.csv"))}));
    QVERIFY(!h.dropFiles({h.list(QStringLiteral("second.csv"))}, h.oldNo()));
    QVERIFY(h.drop->isRunning());

    h.gate.open = true;
    QVERIFY(h.waitForEnd());
    QCOMPARE(h.status(), QStringLiteral("已核验 7 行，结果已保存"));
    QVERIFY(!QFile::exists(h.list(QStringLiteral("second-核验结果.csv"))));

    QVERIFY(h.activateForm());
    h.emptyOldNo();
    h.typeAndQuery(QStringLiteral("11010519491231002X"));
    QCOMPARE(h.results(), (QStringList{"北京市", "市辖区", "朝阳区", "1949年12月31日", "女", kNotice}));
    h.emptyOldNo();
    h.enter(QStringLiteral("110105194912310021"));
    QCOMPARE(h.status(), QStringLiteral("身份证号码输入有误,请改正"));
}

// Closing the window stops a running list; nothing is written.
void TestListDrop::closingTheWindowCancels()
{
    DropHarness h;
    QVERIFY(h.ready());
    QVERIFY(!h.writeRoster().isEmpty());
    h.holdRuns();
    QVERIFY(h.dropFiles({h.list(QStringLiteral("roster.csv"))}));
    h.form.reset();
    QCOMPARE(h.listFolder(), QStringList{"roster.csv"});
    QVERIFY(h.summaries.isEmpty());
}

// The program's own save dialog, answered with real clicks: the "only the
// rows needing attention" box ticked, a name given, Save. The
// list is checked again and only the rows that are not valid or repeat a
// person are saved; the summary counts the repeat.
void TestListDrop::onlyProblemsTickedInTheSaveDialog()
{
    DropHarness h;
    QVERIFY(h.ready());
    QVERIFY(!h.writeRoster().isEmpty());
    const QString target = h.list(QStringLiteral("attention.csv"));
    QWidget *parent = h.form.get();
    bool answered = false;
    h.drop->setSaveQuestion([&](const QString &proposed) {
        // Answered from the dialog's own event loop once it is up.
        auto *poll = new QTimer(parent);
        QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll->deleteLater();
            auto *box = dialog->findChild<QCheckBox *>(QStringLiteral("onlyProblems"));
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!box || !name || box->isChecked()) {
                dialog->reject();
                return;
            }
            QTest::mouseClick(box, Qt::LeftButton);
            name->setText(target);
            auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
            QPushButton *save = buttons ? buttons->button(QDialogButtonBox::Save) : nullptr;
            if (!save || !save->isEnabled()) {
                dialog->reject();
                return;
            }
            answered = box->isChecked();
            QTest::mouseClick(save, Qt::LeftButton);
        });
        poll->start(20);
        h.proposed << proposed;
        return window::ListDrop::askWhereToSave(parent, proposed);
    });

    QVERIFY(h.dropFiles({h.list(QStringLiteral("roster.csv"))}));
    QVERIFY(h.waitForEnd());
    QVERIFY(answered);
    QCOMPARE(h.status(), QStringLiteral("已核验 7 行，结果已保存"));
    QCOMPARE(h.listFolder(), (QStringList{"attention.csv", "roster.csv"}));

    const QList<QStringList> saved = csvRows(target);
    const QList<Row> rows = listRows();
    // The header, and every row but the two valid ones that repeat nobody:
    // the first and the Taiwan resident's permit.
    QStringList attention;
    for (qsizetype i = 1; i < rows.size(); ++i) {
        if (rows.at(i).number != u"830000197608150047")
            attention << rows.at(i).number;
    }
    QCOMPARE(saved.size(), attention.size() + 1);
    QCOMPARE(saved.first().value(0), QStringLiteral("姓名"));
    for (qsizetype i = 1; i < saved.size(); ++i)
        QCOMPARE(saved.at(i).value(1), attention.at(i - 1));
    QCOMPARE(saved.at(1).value(saved.at(1).size() - 3), QStringLiteral("与第2行重复"));

    QCOMPARE(h.summaries.size(), 1);
    const listcheck::Summary &summary = h.summaries.first();
    QCOMPARE(summary.rows, qint64(rows.size()));
    QCOMPARE(summary.duplicateRows, qint64(1));
    QCOMPARE(summary.repeatedPersons, qint64(1));
    const QString text = window::ListDrop::summaryText(summary, target);
    QVERIFY2(text.contains(QStringLiteral("重复的行：1（1 人出现不止一次）")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("性别或出生日期与号码不符：0 行")), qPrintable(text));
    // What was read, so a wrong guess shows.
    QVERIFY2(text.contains(QStringLiteral("已核对：第 2 列“身份证号码”，表头在第 1 行")), qPrintable(text));
    // Total rows are named only in a list that has them.
    QVERIFY2(!text.contains(QStringLiteral("合计行")), qPrintable(text));
    listcheck::Summary withTotals = summary;
    withTotals.totalRows = 2;
    const QString totals = window::ListDrop::summaryText(withTotals, target);
    QVERIFY2(totals.contains(QStringLiteral("\n合计行（未核对）：2")), qPrintable(totals));
}

QTEST_MAIN(TestListDrop)
#include "tst_listdrop.moc"
