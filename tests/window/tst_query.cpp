// The query command end to end: a number typed into the real box, the button
// pressed with a real mouse click, the five result boxes, the status line and
// the import-data message box.

#include "tests/window/formharness.h"
#include "region/writer/mdbwriter.h"

#include <QDir>

#include <new>
#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif


namespace {

const QString kNotice = QStringLiteral("█ 查询完毕！如需显示详细资料，请咨询QQ客服：")
                        + QStringLiteral(QUVEXA_SUPPORT_NUMBER) + QStringLiteral(" █");
const QString kImportData = QStringLiteral("请先导入数据\r\n数据格式为\r\n100000,北京市");
const QString kBlank = QStringLiteral("身份证有错,请更正");
const QString kWrong = QStringLiteral("身份证号码输入有误,请改正");

using Rows = QList<QPair<QString, QString>>;

const Rows kBeijing = {
    {"110000", "北京市"}, {"110100", "市辖区"}, {"110105", "朝阳区"}, {"110105", "重复的朝阳区"},
    {"123400", "某市"},   {"123456", "某县"},   {"120000", "天津市"},
};

Rows without(Rows rows, const QString &code)
{
    rows.removeIf([&](const auto &row) { return row.first == code; });
    return rows;
}

Rows withName(Rows rows, const QString &code, const QString &name)
{
    for (auto &row : rows) {
        if (row.first == code)
            row.second = name;
    }
    return rows;
}

bool writeCityTable(const QString &path, const Rows &rows)
{
    jet::TableSpec city{QStringLiteral("city"), {{QStringLiteral("code"), 6}, {QStringLiteral("name"), 50}}, {}};
    for (const auto &[code, name] : rows)
        city.rows.append({code, name});
    jet::DatabaseSpec database;
    database.tables = {city};
    return jet::writeDatabaseFile(path, database);
}

void clickQuery(const FormHarness &h)
{
    QTest::mouseClick(h.button("Command1"), Qt::LeftButton);
}

#ifdef Q_OS_LINUX
// Lets the process map only headroom bytes more than it has mapped now, until
// it goes out of scope.
class AddressSpaceLimit
{
public:
    explicit AddressSpaceLimit(rlim_t headroom)
    {
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly) || getrlimit(RLIMIT_AS, &saved_) != 0)
            return;
        const rlim_t pages = statm.readAll().split(' ').value(0).toULongLong();
        rlimit limit = saved_;
        limit.rlim_cur = pages * rlim_t(sysconf(_SC_PAGESIZE)) + headroom;
        active_ = pages > 0 && setrlimit(RLIMIT_AS, &limit) == 0;
    }
    ~AddressSpaceLimit()
    {
        if (active_)
            setrlimit(RLIMIT_AS, &saved_);
    }
    AddressSpaceLimit(const AddressSpaceLimit &) = delete;
    AddressSpaceLimit &operator=(const AddressSpaceLimit &) = delete;

    bool active() const { return active_; }

private:
    rlimit saved_{};
    bool active_ = false;
};
#endif

} // namespace

Q_DECLARE_METATYPE(Rows)

class TestQuery : public QObject
{
    Q_OBJECT

private slots:
    void query_data();
    void query();
    void blankNumber();
    void wrongNumberThenClickRunsNoQuery();
    void keyboardPress();
    void repeatedQueriesAgree();
    void memoryRunningOut();
};

void TestQuery::query_data()
{
    QTest::addColumn<QString>("database"); // "rows", "missing" or "bundled"
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("names"); // province, city, county
    QTest::addColumn<QString>("birth");
    QTest::addColumn<QString>("sex");
    QTest::addColumn<bool>("askForData");

    const QStringList beijing = {"北京市", "市辖区", "朝阳区"};
    QTest::newRow("15 digits, first duplicate wins")
        << "rows" << kBeijing << "110105491231002" << beijing << "1949年12月31日" << "女" << false;
    QTest::newRow("18 characters") << "rows" << kBeijing << "11010519491231002X" << beijing << "1949年12月31日"
                                   << "女" << false;
    QTest::newRow("region 123456, a man") << "rows" << kBeijing << "123456800101001"
                                          << QStringList{"天津市", "某市", "某县"} << "1980年01月01日" << "男" << false;
    QTest::newRow("code ending in 00: city twice") << "rows" << kBeijing << "110100194912310028"
                                                   << QStringList{"北京市", "市辖区", "市辖区"} << "1949年12月31日"
                                                   << "女" << false;
    QTest::newRow("no province row") << "rows" << without(kBeijing, "110000") << "11010519491231002X"
                                     << QStringList{"", "市辖区", "朝阳区"} << "1949年12月31日" << "女" << true;
    QTest::newRow("province of spaces") << "rows" << withName(kBeijing, "110000", "   ") << "11010519491231002X"
                                        << QStringList{"   ", "市辖区", "朝阳区"} << "1949年12月31日" << "女" << true;
    QTest::newRow("missing database") << "missing" << Rows{} << "11010519491231002X" << QStringList{"", "", ""}
                                      << "1949年12月31日" << "女" << true;
    QTest::newRow("bundled national table") << "bundled" << Rows{} << "110105491231002" << beijing
                                            << "1949年12月31日" << "女" << false;
    QTest::newRow("bundled, historical county") << "bundled" << Rows{} << "110104194912310015"
                                                << QStringList{"北京市", "市辖区", "宣武区"} << "1949年12月31日"
                                                << "男" << false;
}

void TestQuery::query()
{
    QFETCH(QString, database);
    QFETCH(Rows, rows);
    QFETCH(QString, typed);
    QFETCH(QStringList, names);
    QFETCH(QString, birth);
    QFETCH(QString, sex);
    QFETCH(bool, askForData);

    FormHarness h(database == u"bundled");
    QVERIFY(h.ready());
    if (database == u"rows")
        QVERIFY(writeCityTable(h.databasePath(), rows));
    else if (database == u"bundled")
        QVERIFY2(QFile::exists(h.form->dbFile()), "the bundled database is built beside the tests");

    h.typeAndQuery(typed);
    QCOMPARE(h.results(), names + QStringList({birth, sex, kNotice}));
    if (askForData) {
        QCOMPARE(h.messages, QStringList{kImportData});
        // The notice is written only after the box was closed.
        QCOMPARE(h.statusWhileMessageOpen, QStringList{QString()});
    } else {
        QVERIFY(h.messages.isEmpty());
    }
    for (const char *combo : {"cSheng", "cShi", "cXian"})
        QCOMPARE(h.combo(combo)->count(), 0);
    QVERIFY(!h.form->holdsDatabase());
}

void TestQuery::blankNumber()
{
    FormHarness h;
    QVERIFY(h.ready());
    QVERIFY(writeCityTable(h.databasePath(), kBeijing));
    clickQuery(h);
    QCOMPARE(h.status(), kBlank);
    for (const char *box : {"Borth", "Sex"})
        QVERIFY(h.edit(box)->text().isEmpty());
    QVERIFY(h.combo("cSheng")->currentText().isEmpty());
    QVERIFY(h.messages.isEmpty());
}

void TestQuery::wrongNumberThenClickRunsNoQuery()
{
    FormHarness h;
    QVERIFY(h.ready());
    QVERIFY(writeCityTable(h.databasePath(), kBeijing));
    h.typeAndQuery(QStringLiteral("110105491231002"));
    const QStringList before = h.results();
    QCOMPARE(before.last(), kNotice);

    // The press takes the focus, the check sends it back: no click.
    h.clickInto(h.oldNo());
    QTest::keyClick(h.oldNo(), Qt::Key_A, Qt::ControlModifier);
    h.typeAndQuery(QStringLiteral("12345619800101001x"));
    QCOMPARE(h.results(), before.mid(0, 5) + QStringList(kWrong));
    QCOMPARE(h.focus(), h.widget("OldNo"));
    QCOMPARE(h.newNo()->text(), QStringLiteral("11010519491231002X"));
    QVERIFY(h.messages.isEmpty());
}

void TestQuery::keyboardPress()
{
    FormHarness h;
    QVERIFY(h.ready());
    QVERIFY(writeCityTable(h.databasePath(), kBeijing));
    h.enter(QStringLiteral("110105491231002"));
    QCOMPARE(h.focus(), h.widget("Command1"));
    QTest::keyClick(h.widget("Command1"), Qt::Key_Return);
    QTest::keyClick(h.widget("Command1"), Qt::Key_Escape);
    QVERIFY(h.status().isEmpty());
    QTest::keyClick(h.widget("Command1"), Qt::Key_Space);
    QCOMPARE(h.status(), kNotice);
    QCOMPARE(h.combo("cSheng")->currentText(), QStringLiteral("北京市"));
}

void TestQuery::repeatedQueriesAgree()
{
    FormHarness h;
    QVERIFY(h.ready());
    QVERIFY(writeCityTable(h.databasePath(), kBeijing));
    h.typeAndQuery(QStringLiteral("110105491231002"));
    const QStringList first = h.results();
    QCOMPARE(first.at(2), QStringLiteral("朝阳区"));
    clickQuery(h);
    QCOMPARE(h.results(), first);

    // Nothing is cached: a database replaced meanwhile is read at once.
    QVERIFY(writeCityTable(h.databasePath(), withName(kBeijing, "110105", "新区")));
    clickQuery(h);
    QCOMPARE(h.combo("cXian")->currentText(), QStringLiteral("新区"));
}

// The lookup copies the database file into memory. When that allocation
// fails, std::bad_alloc stops inside the lookup: the click handler runs to its
// end as for a file it cannot read, and nothing reaches Qt's event loop (an
// exception that did would fail this test as unhandled).
void TestQuery::memoryRunningOut()
{
#ifndef Q_OS_LINUX
    QSKIP("limits the address space through setrlimit and /proc/self/statm");
#else
    FormHarness h;
    QVERIFY(h.ready());
    // As large as a database the lookup still reads; sparse, so it costs no
    // disk, and every lookup must copy it.
    constexpr qint64 kSize = qint64(60) << 20;
    QFile file(h.databasePath());
    QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(kSize));
    file.close();
    h.clickInto(h.oldNo());
    QTest::keyClicks(h.oldNo(), QStringLiteral("110105491231002"));
    const auto openDescriptors = [] {
        return QDir(QStringLiteral("/proc/self/fd"))
            .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
            .size();
    };
    const qsizetype descriptorsBefore = openDescriptors();
    {
        AddressSpaceLimit limit(rlim_t(32) << 20);
        QVERIFY(limit.active());
        bool copyFails = false;
        try {
            QByteArray probe(kSize, Qt::Uninitialized);
        } catch (const std::bad_alloc &) {
            copyFails = true;
        }
        QVERIFY2(copyFails, "the limit leaves no room for a copy of the file");
        clickQuery(h);
    }
    QCOMPARE(h.results(), QStringList({QString(), QString(), QString(), QStringLiteral("1949年12月31日"),
                                       QStringLiteral("女"), kNotice}));
    QCOMPARE(h.messages, QStringList{kImportData});
    QVERIFY(!h.form->holdsDatabase());
    // The failed copy closed the file it was reading.
    QCOMPARE(openDescriptors(), descriptorsBefore);
#endif
}

QTEST_MAIN(TestQuery)
#include "tst_query.moc"
