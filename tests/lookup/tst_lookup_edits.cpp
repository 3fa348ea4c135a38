// Files edited the way Microsoft Access edits them (tests/lookup/accessedits):
// each case a writer-made table changed in place, by moved rows, deletions,
// appended pages with inline or page-based usage maps, or a memo name. The
// lookup must find exactly the names Access shows, the whole-table reader
// and `regiondb list` must give the rows in the order Access shows them, and
// damaged variants of the same edits must give "unreadable", silently.
// Every page an edit adds comes out of the database's free-page map (page 1,
// row 0), so each edited file must still mark all its pages in use there;
// tables of every size, the bundled one too, must take a row renamed much
// longer and 300 new rows.

#include "tests/lookup/accessedits.h"
#include "region/lookup/citytable.h"
#include "region/jet/jetformat.h"
#include "tests/lookup/lookupfixtures.h"
#include "region/list/regiondatabase.h"

#include <QProcess>
#include <QRegularExpression>

#include <functional>
#include <QTest>

using namespace region;
using jet::Cell;
using jet::Version;
using accessedits::AccessFile;
using accessedits::MapKind;
using accessedits::MemoStorage;
using accessedits::Placement;

namespace {

using Rows = QList<accessedits::CityRow>;

QStringList listing(const Rows &rows)
{
    QStringList out;
    for (const accessedits::CityRow &r : rows)
        out << r.code + u',' + r.name.value_or(QString());
    return out;
}

Rows numbered(int count, int firstCode, const QString &namePrefix)
{
    Rows rows;
    for (int i = 0; i < count; ++i)
        rows.append({QString::number(firstCode + i), namePrefix + QString::number(i)});
    return rows;
}

QList<QList<Cell>> cells(const Rows &rows)
{
    QList<QList<Cell>> out;
    for (const accessedits::CityRow &r : rows)
        out.append({r.code, r.name ? Cell(*r.name) : Cell(std::nullopt)});
    return out;
}

// The start of a row's bytes in the file, from its page's row offset table.
qsizetype rowStart(const QByteArray &file, quint32 pgRow)
{
    const qsizetype page = qsizetype(pgRow >> 8) * 4096;
    const qsizetype entry = page + 14 + 2 * qsizetype(pgRow & 0xff);
    return page + (jet::get16(file, entry) & jet::rowOffset::mask);
}

const QString kLong = QStringLiteral("改名后的很长的县名").repeated(12);

// What is wrong with page 1 row 0 as the free-page map of this file, empty
// when nothing: it must be as in Access's blank database, an inline map
// (type 0) from page 0 with at least 64 bytes of bitmap, in which a set bit
// is a free page, so that every page of the file is clear and every page
// past its end set.
QString freePageMapProblem(const QByteArray &file)
{
    constexpr qsizetype page = 4096;
    const qsizetype pages = file.size() / page;
    const quint16 entry = jet::get16(file, page + 14);
    if (uchar(file[page]) != jet::page::data || jet::get16(file, page + 12) < 1
        || (entry & (jet::rowOffset::deleted | jet::rowOffset::lookup)))
        return QStringLiteral("no row 0 on page 1");
    const qsizetype start = entry & jet::rowOffset::mask;
    const QByteArray row = file.mid(page + start, page - start);  // row 0 runs to the page's end
    if (row.size() < 5 + 64 || row[0] != 0 || jet::get32(row, 1) != 0)
        return QStringLiteral("not an inline map from page 0 with 64 bytes of bitmap");
    const qsizetype reach = (row.size() - 5) * 8;
    if (reach < pages)
        return QStringLiteral("reaches %1 pages of %2").arg(reach).arg(pages);
    for (qsizetype p = 0; p < reach; ++p) {
        const bool free = (uchar(row[5 + p / 8]) >> (p % 8)) & 1;
        if (free != (p >= pages))
            return QStringLiteral("page %1 of %2 marked %3").arg(p).arg(pages).arg(free ? "free" : "in use");
    }
    return {};
}

// The number of data pages of the table whose definition is on page tdef.
int dataPageCount(const QByteArray &file, quint32 tdef)
{
    int count = 0;
    for (qsizetype pg = 3; pg < file.size() / 4096; ++pg) {
        if (uchar(file[pg * 4096]) == jet::page::data && jet::get32(file, pg * 4096 + 4) == tdef)
            ++count;
    }
    return count;
}

} // namespace

class LookupEdits : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QByteArray m_small, m_onePage, m_full, m_national, m_bundled;
    Rows m_smallRows, m_onePageRows, m_fullRows, m_nationalRows;
    int m_serial = 0;

    QString save(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("edited-%1.mdb").arg(++m_serial));
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() ? path : QString();
    }

    QByteArray written(const Rows &rows)
    {
        const QString path = fixtures::writeDb(m_dir, QStringLiteral("base-%1.mdb").arg(++m_serial),
                                               {Version::Jet4, 936, {fixtures::cityTable(cells(rows))}});
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_smallRows = {{"110000", "北京市"}, {"110100", "市辖区"}, {"110101", "东城区"},
                       {"110105", "朝阳区"}, {"110105", "朝阳区（重复）"}, {"110106", std::nullopt}};
        m_fullRows = numbered(300, 110000, QStringLiteral("区"));  // several full pages
        m_small = written(m_smallRows);
        m_full = written(m_fullRows);
        // As many rows as one data page holds: a row renamed longer, or one
        // more row, needs a new page.
        for (int n = 1;; ++n) {
            const Rows rows = numbered(n, 130000, QStringLiteral("满页"));
            const QByteArray bytes = written(rows);
            AccessFile ed(bytes);
            QVERIFY2(ed.ok(), qPrintable(ed.error()));
            if (dataPageCount(bytes, ed.tdefPage()) > 1)
                break;
            m_onePage = bytes;
            m_onePageRows = rows;
        }
        QList<RegionRow> regions;
        QString error;
        QVERIFY2(readRegionsCsv(QStringLiteral(QUVEXA_REGIONS_CSV), &regions, &error), qPrintable(error));
        for (const RegionRow &r : regions)
            m_nationalRows.append({r.code, r.name});
        const QString national = fixtures::writeDb(m_dir, QStringLiteral("national.mdb"), regionDatabase(regions));
        QFile f(national);
        QVERIFY(f.open(QIODevice::ReadOnly));
        m_national = f.readAll();
#ifdef QUVEXA_BUNDLED_MDB
        QFile bundled(QStringLiteral(QUVEXA_BUNDLED_MDB));  // as the build bundles it
        QVERIFY(bundled.open(QIODevice::ReadOnly));
        m_bundled = bundled.readAll();
#endif
        for (const QByteArray *base : {&m_small, &m_onePage, &m_full, &m_national}) {
            QVERIFY2(AccessFile(*base).ok(), qPrintable(AccessFile(*base).error()));
            QCOMPARE(freePageMapProblem(*base), QString());
        }
    }

    void editedFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("rows");     // what Access shows, in its order
        QTest::addColumn<QStringList>("lookups");  // codes to look up: their first row's name
        QTest::addColumn<QStringList>("absent");   // codes no row has any more

        auto row = [](Rows &rows, const QString &code) -> accessedits::CityRow & {
            for (accessedits::CityRow &r : rows) {
                if (r.code == code)
                    return r;
            }
            Q_UNREACHABLE();
        };
        auto codes = [](const Rows &rows) {
            QStringList out;
            for (const accessedits::CityRow &r : rows)
                out << r.code;
            out.removeDuplicates();
            return out;
        };
        const QStringList none;

        {
            AccessFile ed(m_full);
            QCOMPARE(ed.rename("110005", "区五"), Placement::InPlace);
            Rows rows = m_fullRows;
            row(rows, "110005").name = "区五";
            QTest::newRow("renamed in place") << ed.bytes() << listing(rows) << codes(rows) << none;
        }
        {
            AccessFile ed(m_full);
            QCOMPARE(ed.rename("110001", kLong), Placement::Moved);
            QCOMPARE(ed.rename("110002", kLong + "二"), Placement::Moved);
            Rows rows = m_fullRows;
            row(rows, "110001").name = kLong;
            row(rows, "110002").name = kLong + "二";
            QTest::newRow("renamed longer, rows moved off a full page")
                << ed.bytes() << listing(rows) << codes(rows) << none;
        }
        {
            AccessFile ed(m_national);
            QCOMPARE(ed.rename("110105", kLong), Placement::Moved);
            Rows rows = m_nationalRows;
            row(rows, "110105").name = kLong;
            QTest::newRow("national, county renamed longer") << ed.bytes() << listing(rows)
                                                             << QStringList{"110000", "110105", "110106", "820000"} << none;
        }
        {
            AccessFile ed(m_full);
            QVERIFY(ed.remove("110003"));
            QVERIFY(ed.remove("110299"));
            Rows rows = m_fullRows;
            rows.removeAt(299);
            rows.removeAt(3);
            QTest::newRow("deleted") << ed.bytes() << listing(rows) << codes(rows) << QStringList{"110003", "110299"};
        }
        {
            AccessFile ed(m_small);
            QVERIFY(ed.remove("110105"));
            Rows rows = m_smallRows;
            rows.removeAt(3);
            QTest::newRow("first of two duplicates deleted") << ed.bytes() << listing(rows) << codes(rows) << none;
        }
        for (MapKind map : {MapKind::Inline, MapKind::Pages}) {
            AccessFile ed(m_small);
            const Rows added = numbered(300, 120000, QStringLiteral("新区"));
            QVERIFY2(ed.append(added, map), qPrintable(ed.error()));
            QVERIFY(ed.bytes().size() >= m_small.size() + 2 * 4096);
            QCOMPARE(ed.usageMapKind(), map);
            QTest::addRow("300 rows appended, %s usage map", map == MapKind::Inline ? "inline" : "page-based")
                << ed.bytes() << listing(m_smallRows + added) << codes(m_smallRows + added) << none;
        }
        {
            AccessFile ed(m_national);
            const Rows added = numbered(300, 900000, QStringLiteral("新区"));
            QVERIFY2(ed.append(added, MapKind::Pages), qPrintable(ed.error()));
            QCOMPARE(ed.usageMapKind(), MapKind::Pages);
            QTest::newRow("national, 300 rows appended, page-based usage map")
                << ed.bytes() << listing(m_nationalRows + added)
                << QStringList{"110000", "110105", "820000", "900000", "900299"} << none;
        }
        {
            AccessFile ed(m_full);
            QCOMPARE(ed.rename("110010", kLong), Placement::Moved);
            QVERIFY(ed.remove("110011"));
            const Rows added = numbered(300, 120000, QStringLiteral("新区"));
            QVERIFY2(ed.append(added, MapKind::Inline), qPrintable(ed.error()));
            Rows rows = m_fullRows;
            row(rows, "110010").name = kLong;
            rows.removeAt(11);
            rows += added;
            QTest::newRow("moved, deleted and appended") << ed.bytes() << listing(rows) << codes(rows)
                                                         << QStringList{"110011"};
        }
        // Each size of table, the bundled one too: its second row renamed
        // 120 characters longer, its last row deleted and 300 rows added.
        struct Grown {
            const char *name;
            const QByteArray *file;
            const Rows *rows;
            Placement renamed;
        };
        QList<Grown> grown{{"a few rows", &m_small, &m_smallRows, Placement::InPlace},
                           {"one data page full", &m_onePage, &m_onePageRows, Placement::Moved},
                           {"several pages", &m_full, &m_fullRows, Placement::Moved},
                           {"national", &m_national, &m_nationalRows, Placement::Moved}};
        if (!m_bundled.isEmpty())
            grown.append({"bundled sfzq6.mdb", &m_bundled, &m_nationalRows, Placement::Moved});
        for (const Grown &g : grown) {
            AccessFile ed(*g.file);
            QVERIFY2(ed.ok(), qPrintable(ed.error()));
            Rows rows = *g.rows;
            const QString longer = rows[1].name.value_or(QString()) + QString(120, QChar(0x957f));
            const auto placement = ed.rename(rows[1].code, longer);
            QVERIFY2(placement, qPrintable(ed.error()));
            QCOMPARE(*placement, g.renamed);
            rows[1].name = longer;
            QVERIFY2(ed.remove(rows.last().code), qPrintable(ed.error()));
            rows.removeLast();
            const Rows added = numbered(300, 900000, QStringLiteral("新增"));
            QVERIFY2(ed.append(added, MapKind::Inline), qPrintable(ed.error()));
            rows += added;
            QVERIFY(ed.bytes().size() > g.file->size());
            QTest::addRow("%s, renamed longer, 300 rows added", g.name)
                << ed.bytes() << listing(rows) << QStringList{rows[0].code, rows[1].code, "900000", "900299"}
                << QStringList{g.rows->last().code};
        }
        for (MemoStorage storage : {MemoStorage::InRow, MemoStorage::OneRow, MemoStorage::Chain}) {
            for (const Rows *base : {&m_smallRows, &m_fullRows}) {
                AccessFile ed(base == &m_smallRows ? m_small : m_full);
                QVERIFY2(ed.nameToMemo(storage), qPrintable(ed.error()));
                const char *kind = storage == MemoStorage::InRow ? "in the row"
                    : storage == MemoStorage::OneRow              ? "on a long-value row"
                                                                  : "on a chain of long-value rows";
                QTest::addRow("name a memo %s, %d rows", kind, int(base->size()))
                    << ed.bytes() << listing(*base) << codes(*base) << none;
            }
        }
    }

    void editedFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, lookups);
        QFETCH(QStringList, absent);
        const QString path = save(file);
        QVERIFY(!path.isEmpty());
        QCOMPARE(freePageMapProblem(file), QString());

        CityTable table;
        QCOMPARE(fixtures::captureConsole([&] { table = readCityTable(path); }), QByteArray());
        QCOMPARE(table.status, LookupStatus::Found);
        QCOMPARE(listing([&] {
                     Rows r;
                     for (const CityRow &c : table.rows)
                         r.append({c.code, c.nameIsNull ? std::nullopt : std::optional<QString>(c.name)});
                     return r;
                 }()),
                 rows);

        LookupStatus status;
        std::unique_ptr<Connection> cn = Connection::open(path, &status);
        QVERIFY(cn);
        std::unique_ptr<Recordset> rs = Recordset::open(*cn, QStringLiteral("city"), &status);
        QVERIFY(rs);
        for (const QString &code : lookups) {
            const QString expected = rows.filter(QRegularExpression(QStringLiteral("^%1,").arg(code))).value(0).mid(code.size() + 1);
            const LookupResult r = rs->findFirst(code);
            QCOMPARE(r.status, LookupStatus::Found);
            QCOMPARE(r.name, expected);
        }
        for (const QString &code : absent)
            QCOMPARE(rs->findFirst(code).status, LookupStatus::NotFound);

#ifdef REGIONDB_PATH
        QProcess list;
        list.start(QStringLiteral(REGIONDB_PATH), {QStringLiteral("list"), path});
        QVERIFY(list.waitForFinished(20000));
        QCOMPARE(QString::fromUtf8(list.readAllStandardError()), QString());
        QCOMPARE(list.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(list.readAllStandardOutput()), rows.isEmpty() ? QString() : rows.join(u'\n') + u'\n');
#endif
    }

    // Page 1 row 0 as older writer output had it: MSysObjects' usage map, a
    // one-byte bitmap from page 7 with page 7 set. Jackcess takes it for the
    // free-page map and, needing a page past the file's end, moves that map
    // again and again until its stack runs out; the editor must refuse the
    // same edits, whether a new row or a moved one needs the page.
    void oneByteFreePageMap_data()
    {
        QTest::addColumn<bool>("appendRows");
        QTest::newRow("300 rows added") << true;
        QTest::newRow("rows renamed longer") << false;
    }

    void oneByteFreePageMap()
    {
        QFETCH(bool, appendRows);
        QByteArray file = m_national;
        const QList<QByteArray> rows{QByteArray("\x00\x07\x00\x00\x00\x01", 6),
                                     file.mid(4096 + (jet::get16(file, 4096 + 16) & jet::rowOffset::mask), 69)};
        QByteArray page1(4096, '\0');  // a data page owned by page 1, two rows
        page1.replace(0, 8, QByteArray("\x01\x01\x00\x00\x01\x00\x00\x00", 8));
        jet::put16(page1, 12, 2);
        int end = 4096;
        for (int r = 0; r < 2; ++r) {
            end -= int(rows[r].size());
            page1.replace(end, rows[r].size(), rows[r]);
            jet::put16(page1, 14 + 2 * r, quint16(end));
        }
        jet::put16(page1, 2, quint16(end - 18));
        file.replace(4096, 4096, page1);

        AccessFile ed(file);
        QVERIFY2(ed.ok(), qPrintable(ed.error()));
        if (appendRows) {
            QVERIFY(!ed.append(numbered(300, 900000, QStringLiteral("新增")), MapKind::Inline));
        } else {
            // Moved rows fill the table's last page first.
            bool refused = false;
            for (int i = 1; i <= 40 && !refused; ++i)
                refused = !ed.rename(m_nationalRows[i].code, kLong);
            QVERIFY(refused);
        }
        QVERIFY2(ed.error().contains(u"free-page map (8 pages from page ")
                     && ed.error().contains(u"cannot be moved to reach new page"),
                 qPrintable(ed.error()));
    }

    // The same edits with their pointers damaged: unreadable, never a crash,
    // a hang or output.
    void damagedEdit_data()
    {
        QTest::addColumn<QByteArray>("file");
        const QByteArray fullBytes = m_full;
        auto moved = [&](const std::function<void(QByteArray &, qsizetype pointer, quint32 slot)> &damage) {
            AccessFile ed(fullBytes);
            const quint32 at = *ed.rowOf("110001");
            if (ed.rename("110001", kLong) != Placement::Moved)
                return QByteArray();
            QByteArray b = ed.bytes();
            damage(b, rowStart(b, at), at);
            return b;
        };
        QTest::newRow("moved row's pointer beyond the file") << moved([](QByteArray &b, qsizetype p, quint32) {
            jet::put32(b, p, 0xfffff000u);
        });
        QTest::newRow("moved row's pointer to itself") << moved([](QByteArray &b, qsizetype p, quint32 slot) {
            jet::put32(b, p, slot);
        });
        QTest::newRow("moved row's pointer to the catalog's rows") << moved([&](QByteArray &b, qsizetype p, quint32) {
            for (quint32 pg = 3; pg < quint32(b.size() / 4096); ++pg) {
                if (uchar(b[pg * 4096]) == jet::page::data && jet::get32(b, pg * 4096 + 4) == 2) {
                    jet::put32(b, p, pg << 8);
                    return;
                }
            }
        });
        {
            AccessFile ed(m_small);
            QVERIFY(ed.nameToMemo(MemoStorage::OneRow));
            QByteArray b = ed.bytes();
            for (qsizetype pg = 3; pg < b.size() / 4096; ++pg) {
                if (b.mid(pg * 4096 + 4, 4) == "LVAL")
                    b.replace(pg * 4096 + 4, 4, "XXXX");
            }
            QTest::newRow("memo's long-value page not marked LVAL") << b;
        }
        {
            AccessFile ed(m_small);
            QVERIFY(ed.nameToMemo(MemoStorage::Chain));
            QByteArray b = ed.bytes();
            // The chains' first halves are on the last long-value page made:
            // their next-row pointers now lead past the end of the file.
            qsizetype first = -1;
            for (qsizetype pg = 3; pg < b.size() / 4096; ++pg) {
                if (b.mid(pg * 4096 + 4, 4) == "LVAL")
                    first = pg;
            }
            QVERIFY(first > 0);
            for (int r = 0; r < jet::get16(b, first * 4096 + 12); ++r)
                jet::put32(b, rowStart(b, quint32(first << 8 | r)), 0x7fffff00u);
            QTest::newRow("memo chain leads out of the file") << b;
        }
    }

    void damagedEdit()
    {
        QFETCH(QByteArray, file);
        QVERIFY(!file.isEmpty());
        const QString path = save(file);
        CityTable table;
        std::unique_ptr<Connection> cn;
        std::unique_ptr<Recordset> rs;
        LookupResult found;
        QCOMPARE(fixtures::captureConsole([&] {
                     table = readCityTable(path);
                     for (const char *code : {"110001", "110105", "110106"}) {
                         const LookupResult r = lookupName(cn, rs, path, QString::fromLatin1(code));
                         if (r.status == LookupStatus::Unreadable)
                             found = r;
                     }
                 }),
                 QByteArray());
        QCOMPARE(table.status, LookupStatus::Unreadable);
        QVERIFY(table.rows.isEmpty());
        QCOMPARE(found.status, LookupStatus::Unreadable);
    }
};

QTEST_GUILESS_MAIN(LookupEdits)
#include "tst_lookup_edits.moc"
