// Files the lookup must turn into an empty name without crashing, hanging,
// printing or writing: missing, not a file, truncated, corrupt, wrong
// table or columns; and libmdb's environment variables cleared.

#include "tests/lookup/lookupfixtures.h"
#include "region/lookup/jetguard.h"
#include "region/lookup/libmdbenvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cstring>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/types.h>
#endif

using namespace region;
using jet::Cell;
using jet::TableSpec;
using jet::Version;
using jet::writeDatabaseFile;
using fixtures::t;

namespace {

using jet::put16;
using jet::put32;

quint32 le32(const QByteArray &b, qsizetype at)
{
    return jet::get32(b, at);
}

constexpr int kPage = jet::jet4Layout.pageSize;
constexpr int kNumColumns = jet::jet4Layout.tdefNumColumns;
constexpr int kUsageMap = jet::jet4Layout.tdefUsageMap;
constexpr int kRowCount = jet::jet4Layout.dataRowCount;

// Page of city's table definition and its first data page, found the way
// a reader would: the last table definition (the system tables' come
// first), and the data pages that name it as owner.
struct CityPages {
    int tdef = -1;
    int data = -1;
};
CityPages cityPages(const QByteArray &file)
{
    CityPages p;
    for (int pg = 3; pg < file.size() / kPage; ++pg) {
        if (uchar(file[pg * kPage]) == jet::page::tableDef)
            p.tdef = pg;
    }
    for (int pg = 3; pg < file.size() / kPage; ++pg) {
        if (uchar(file[pg * kPage]) == jet::page::data && le32(file, pg * kPage + 4) == quint32(p.tdef)) {
            p.data = pg;
            break;
        }
    }
    return p;
}

enum class Damage {
    Missing, Directory, Fifo, Empty, NotADatabase, UnknownVersion, HalfPage, CutAtPage,
    CatalogNotTableDef, HugeColumnCount, ColumnsRunOffSelfChain, UsageMapOutOfFile,
    RowOffsetsOutOfPage, RowFieldOffsetsOutOfRow, MapPointsAtOtherPages,
};


// Gives the catalog row of table `city` a property blob (column LvProp),
// which the writer leaves NULL, by rebuilding the catalog's data page.
// Two blobs that send libmdb 1.0.0's catalog reader (mdb_read_catalog,
// behind mdb_read_table_by_name) into endless loops:
//  - ZeroLengthRecord: an inline blob whose first property record has
//    length 0, so the record loop never advances;
//  - SelfChain: a blob stored on "long value" rows whose next-row pointer
//    names the row itself, so the reader appends it forever.
enum class PropFault { ZeroLengthRecord, SelfChain };

QByteArray withCatalogProperty(const QByteArray &file, PropFault fault)
{
    using namespace region::jetguard;
    const JetLayout *found = nullptr;
    if (checkHeader(file, &found) != HeaderCheck::Ok || !found->jet4())
        return {};
    const JetLayout &layout = *found;
    const std::optional<TableCheck> sys = checkTable(file, layout, 2);
    if (!sys)
        return {};
    QList<RawColumn> columns = sys->columns;
    std::stable_sort(columns.begin(), columns.end(),
                     [](const RawColumn &a, const RawColumn &b) { return a.colNum < b.colNum; });
    std::vector<CrackColumn> crack;
    int nameCol = -1, propCol = -1;
    for (const RawColumn &c : columns) {
        const auto *n = reinterpret_cast<const uchar *>(c.name.constData());
        if (jet4TextEquals(n, int(c.name.size()), u"Name", 4))
            nameCol = int(crack.size());
        if (jet4TextEquals(n, int(c.name.size()), u"LvProp", 6))
            propCol = int(crack.size());
        crack.push_back({c.colNum, c.varColNum, c.fixedOffset, c.size, c.fixed});
    }
    if (nameCol < 0 || propCol < 0 || crack[size_t(propCol)].fixed)
        return {};

    QByteArray out = file;
    for (quint32 pg : sys->dataPages) {
        auto *page = reinterpret_cast<uchar *>(out.data()) + qint64(pg) * kPage;
        if (page[0] != jet::page::data || le32(out, qint64(pg) * kPage + 4) != 2)
            continue;
        const int rows = dataPageRowCount(page, layout);
        QList<QByteArray> rowBytes;
        QList<int> flags;
        int target = -1;
        std::vector<FieldPos> pos(crack.size());
        std::vector<unsigned> scratch;
        for (int r = 0; r < rows; ++r) {
            RowSlot slot;
            if (!rowSlot(page, layout, r, &slot))
                return {};
            rowBytes.append(QByteArray(reinterpret_cast<const char *>(page + slot.start), slot.size));
            flags.append((slot.deleted ? jet::rowOffset::deleted : 0) | (slot.lookup ? jet::rowOffset::lookup : 0));
            if (slot.deleted || slot.lookup || !crackRow(page, layout, slot.start, slot.size, crack.data(),
                                                          int(crack.size()), sys->numVarCols, pos.data(), scratch))
                continue;
            const FieldPos &n = pos[size_t(nameCol)];
            if (!n.null && jet4TextEquals(page + n.start, n.size, u"city", 4))
                target = r;
        }
        if (target < 0)
            continue;

        // The property blob: a 12-byte long-value header, then (inline) the
        // data, or (SelfChain) a pointer to a long-value row that points at
        // itself, stored as an extra, deleted-flagged row of this page so
        // no table scan takes it for a catalog row.
        const quint32 selfRow = (pg << 8) | quint32(rows);
        QByteArray blob(12, '\0');
        if (fault == PropFault::ZeroLengthRecord) {
            QByteArray kkd("MR2", 4);
            kkd.append(QByteArray(4, '\0'));          // record length 0
            kkd.append(QByteArray("\x80\x00", 2));   // record type: names
            put32(blob, 0, quint32(kkd.size()) | 0x80000000u);
            blob.append(kkd);
        } else {
            put32(blob, 0, 64);  // multi-page long value
            put32(blob, 4, selfRow);
            QByteArray lval(4, '\0');
            put32(lval, 0, selfRow);
            lval.append(QByteArray("MR2\0....", 8));
            rowBytes.append(lval);
            flags.append(jet::rowOffset::deleted);
        }

        // Insert the blob as LvProp's value in the city row (Jet 4 row:
        // variable data, then the offset table backwards from the end,
        // then the variable count and the null mask).
        QByteArray &row = rowBytes[target];
        const int rowCols = int(uchar(row[0]) | uchar(row[1]) << 8);
        const int bitmask = (rowCols + 7) / 8;
        auto offsetAt = [&](const QByteArray &r, int i) { return int(r.size()) - 1 - bitmask - 3 - 2 * i; };
        const int varCount = int(uchar(row[row.size() - 1 - bitmask - 1]) | uchar(row[row.size() - 1 - bitmask]) << 8);
        const int v = crack[size_t(propCol)].varColNum;
        if (v >= varCount)
            return {};
        const int at = int(uchar(row[offsetAt(row, v)]) | uchar(row[offsetAt(row, v) + 1]) << 8);
        row.insert(at, blob);
        for (int i = v + 1; i <= varCount; ++i) {
            const int o = offsetAt(row, i);
            put16(row, o, quint16(int(uchar(row[o]) | uchar(row[o + 1]) << 8) + int(blob.size())));
        }
        const int mask = int(row.size()) - bitmask;
        const int bit = crack[size_t(propCol)].colNum;
        row[mask + bit / 8] = char(uchar(row[mask + bit / 8]) | (1u << (bit % 8)));

        // Lay the rows out again from the end of the page.
        const int rco = layout.dataRowCount;
        const int tableEnd = rco + 2 + 2 * int(rowBytes.size());
        int at2 = kPage;
        std::memset(page + rco, 0, size_t(kPage - rco));
        put16(out, qint64(pg) * kPage + rco, quint16(rowBytes.size()));
        for (int r = 0; r < rowBytes.size(); ++r) {
            at2 -= int(rowBytes[r].size());
            if (at2 < tableEnd)
                return {};
            std::memcpy(page + at2, rowBytes[r].constData(), size_t(rowBytes[r].size()));
            put16(out, qint64(pg) * kPage + rco + 2 + 2 * r, quint16(at2 | flags[r]));
        }
        put16(out, qint64(pg) * kPage + 2, quint16(at2 - tableEnd));
        return out;
    }
    return {};
}

} // namespace

Q_DECLARE_METATYPE(Damage)
Q_DECLARE_METATYPE(PropFault)

class LookupFaults : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_good;
    QByteArray m_goodBytes;
    int m_serial = 0;

    QString writeBytes(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("damaged-%1.mdb").arg(++m_serial));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return QString();
        return path;
    }

    QString damaged(Damage d)
    {
        QByteArray b = m_goodBytes;
        const CityPages city = cityPages(b);
        switch (d) {
        case Damage::Missing:
            return m_dir.filePath(QStringLiteral("no-such.mdb"));
        case Damage::Directory: {
            const QString path = m_dir.filePath(QStringLiteral("dir-%1.mdb").arg(++m_serial));
            QDir().mkpath(path);
            return path;
        }
        case Damage::Fifo: {
#ifdef Q_OS_UNIX
            const QString path = m_dir.filePath(QStringLiteral("fifo-%1.mdb").arg(++m_serial));
            return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
#else
            return QString();  // no FIFOs in the file system
#endif
        }
        case Damage::Empty:
            return writeBytes(QByteArray());
        case Damage::NotADatabase:
            return writeBytes(QByteArray("code,name\n110000,北京市\n").repeated(400));
        case Damage::UnknownVersion:
            b[jet::header::version] = char(0x7f);
            return writeBytes(b);
        case Damage::HalfPage:
            return writeBytes(b.left(b.size() - kPage / 2));
        case Damage::CutAtPage:
            return writeBytes(b.left(city.data * kPage));
        case Damage::CatalogNotTableDef:
            b[2 * kPage] = char(jet::page::data);
            return writeBytes(b);
        case Damage::HugeColumnCount:
            put16(b, city.tdef * kPage + kNumColumns, 0xffff);
            return writeBytes(b);
        case Damage::ColumnsRunOffSelfChain:
            // Column entries that run past the page, into a "next page"
            // that is the page itself.
            put16(b, city.tdef * kPage + kNumColumns, 200);
            put32(b, city.tdef * kPage + 4, quint32(city.tdef));
            return writeBytes(b);
        case Damage::UsageMapOutOfFile:
            put32(b, city.tdef * kPage + kUsageMap, 0x00fffff0u);
            return writeBytes(b);
        case Damage::RowOffsetsOutOfPage: {
            const int rows = int(uchar(b[city.data * kPage + kRowCount]));
            for (int r = 0; r < rows; ++r)
                put16(b, city.data * kPage + kRowCount + 2 + 2 * r, jet::rowOffset::mask);
            return writeBytes(b);
        }
        case Damage::RowFieldOffsetsOutOfRow: {
            // Every byte of the rows' area set high: column counts,
            // offsets and null masks all point out of their rows.
            for (int i = 200; i < kPage; ++i)
                b[city.data * kPage + i] = char(0xf7);
            return writeBytes(b);
        }
        case Damage::MapPointsAtOtherPages:
            // Inline usage map naming every page of the file.
            for (int pg = 0; pg < b.size() / kPage; ++pg) {
                if (uchar(b[pg * kPage]) == jet::page::data && le32(b, pg * kPage + 4) == quint32(city.tdef))
                    put32(b, pg * kPage + 4, 2);  // rows now belong to the catalog
            }
            return writeBytes(b);
        }
        return QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QList<QList<Cell>> rows;
        for (int i = 0; i < 300; ++i)
            rows.append({QString::number(110000 + i), QStringLiteral("区%1").arg(i)});
        m_good = fixtures::writeDb(m_dir, QStringLiteral("good.mdb"),
                                   {Version::Jet4, 936, {fixtures::cityTable(rows)}});
        QVERIFY(!m_good.isEmpty());
        QFile f(m_good);
        QVERIFY(f.open(QIODevice::ReadOnly));
        m_goodBytes = f.readAll();
        const CityPages city = cityPages(m_goodBytes);
        QVERIFY(city.tdef > 2 && city.data > city.tdef);
    }

    void damagedFile_data()
    {
        QTest::addColumn<Damage>("damage");
        QTest::newRow("missing") << Damage::Missing;
        QTest::newRow("directory") << Damage::Directory;
        QTest::newRow("fifo") << Damage::Fifo;
        QTest::newRow("empty") << Damage::Empty;
        QTest::newRow("not a database") << Damage::NotADatabase;
        QTest::newRow("unknown version") << Damage::UnknownVersion;
        QTest::newRow("truncated mid-page") << Damage::HalfPage;
        QTest::newRow("truncated at a page") << Damage::CutAtPage;
        QTest::newRow("catalog page not a table") << Damage::CatalogNotTableDef;
        QTest::newRow("65535 columns") << Damage::HugeColumnCount;
        QTest::newRow("columns run into a self chain") << Damage::ColumnsRunOffSelfChain;
        QTest::newRow("usage map beyond the file") << Damage::UsageMapOutOfFile;
        QTest::newRow("row offsets beyond the page") << Damage::RowOffsetsOutOfPage;
        QTest::newRow("rows garbled") << Damage::RowFieldOffsetsOutOfRow;
    }
    void damagedFile()
    {
        QFETCH(Damage, damage);
#ifndef Q_OS_UNIX
        if (damage == Damage::Fifo)
            QSKIP("needs POSIX FIFOs");
#endif
        const QString path = damaged(damage);
        QVERIFY(!path.isEmpty());
        LookupResult r;
        std::unique_ptr<Connection> cn;
        std::unique_ptr<Recordset> rs;
        const QByteArray console = fixtures::captureConsole([&] {
            r = lookupName(cn, rs, path, QStringLiteral("110005"));
        });
        QCOMPARE(console, QByteArray());
        QCOMPARE(r.status, LookupStatus::Unreadable);
        QVERIFY(r.name.isEmpty());
        QVERIFY(!cn && !rs);
    }

    // Data pages the usage map names that belong to another object are
    // skipped: their rows are not city's.
    void foreignDataPagesSkipped()
    {
        const QString path = damaged(Damage::MapPointsAtOtherPages);
        std::unique_ptr<Connection> cn;
        std::unique_ptr<Recordset> rs;
        LookupResult r;
        QCOMPARE(fixtures::captureConsole([&] { r = lookupName(cn, rs, path, QStringLiteral("110005")); }),
                 QByteArray());
        QCOMPARE(r.status, LookupStatus::NotFound);
    }

    // Noise over everything after the header: whatever the outcome, no
    // crash, no output, no name without a match.
    void randomNoise_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("flips");
        for (quint32 seed = 1; seed <= 40; ++seed)
            QTest::addRow("seed %u", seed) << seed << int(1 + seed * 7 % 200);
    }
    void randomNoise()
    {
        QFETCH(quint32, seed);
        QFETCH(int, flips);
        QRandomGenerator rng(seed);
        QByteArray b = m_goodBytes;
        for (int i = 0; i < flips; ++i)
            b[qsizetype(0x100 + rng.bounded(quint32(b.size() - 0x100)))] = char(rng.generate() & 0xff);
        const QString path = writeBytes(b);
        QStringList names;
        QList<LookupStatus> statuses;
        const QByteArray console = fixtures::captureConsole([&] {
            std::unique_ptr<Connection> cn;
            std::unique_ptr<Recordset> rs;
            for (const char *key : {"110000", "110150", "110299", "999999"}) {
                const LookupResult r = lookupName(cn, rs, path, QString::fromLatin1(key));
                names << r.name;
                statuses << r.status;
            }
        });
        QCOMPARE(console, QByteArray());
        for (int i = 0; i < names.size(); ++i)
            QVERIFY(statuses[i] == LookupStatus::Found || names[i].isEmpty());
    }

    // Catalog property blobs that hang libmdb's catalog reader: the lookup
    // never reads properties, so it finds the names as in a clean file.
    void catalogPropertyFaults_data()
    {
        QTest::addColumn<PropFault>("fault");
        QTest::newRow("property record of length 0") << PropFault::ZeroLengthRecord;
        QTest::newRow("self-referential property chain") << PropFault::SelfChain;
    }
    void catalogPropertyFaults()
    {
        QFETCH(PropFault, fault);
        const QByteArray patched = withCatalogProperty(m_goodBytes, fault);
        QVERIFY(!patched.isEmpty());
        QVERIFY(patched != m_goodBytes);
        const QString path = writeBytes(patched);
        fixtures::Names names;
        QCOMPARE(fixtures::captureConsole([&] { names = fixtures::query(path, QStringLiteral("110105")); }),
                 QByteArray());
        QCOMPARE(names.province, QStringLiteral("区0"));
        QCOMPARE(names.city, QStringLiteral("区100"));
        QCOMPARE(names.county, QStringLiteral("区105"));
    }

    void tableProblems_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<bool>("withRow");
        QTest::addColumn<LookupStatus>("status");
        QTest::newRow("other table name") << "cities" << QStringList{"code", "name"} << true << LookupStatus::NoTable;
        QTest::newRow("no name column") << "city" << QStringList{"code", "title"} << true << LookupStatus::NoColumns;
        QTest::newRow("no code column") << "city" << QStringList{"id", "name"} << true << LookupStatus::NoColumns;
        QTest::newRow("empty table") << "city" << QStringList{"code", "name"} << false << LookupStatus::NotFound;
    }
    void tableProblems()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        QFETCH(bool, withRow);
        QFETCH(LookupStatus, status);
        TableSpec definition{table, {}, {}};
        for (const QString &c : columns)
            definition.columns.append({c, 10});
        if (withRow)
            definition.rows.append({t("110000"), t("北京市")});
        for (Version format : {Version::Jet4, Version::Jet3}) {
            const QString path = fixtures::writeDb(m_dir, QStringLiteral("%1-%2.mdb").arg(++m_serial).arg(int(format)),
                                                   {format, 936, {definition}});
            QVERIFY(!path.isEmpty());
            std::unique_ptr<Connection> cn;
            std::unique_ptr<Recordset> rs;
            LookupResult r;
            QCOMPARE(fixtures::captureConsole([&] { r = lookupName(cn, rs, path, QStringLiteral("110000")); }),
                     QByteArray());
            QCOMPARE(r.status, status);
            QVERIFY(r.name.isEmpty());
        }
    }

    // Variables libmdb reads that would change what it reads or make it
    // print: cleared by the call each program makes first thing, after
    // which the lookups find the names and print nothing. (The lookup itself
    // writes no environment; this test program cleared it before main, like
    // every other.)
    void libmdbEnvironmentCleared_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("MDBICONV latin-1") << QByteArray("MDBICONV") << QByteArray("ISO-8859-1");
        QTest::newRow("MDB_JET3_CHARSET cp1252") << QByteArray("MDB_JET3_CHARSET") << QByteArray("CP1252");
        QTest::newRow("MDBOPTS debug") << QByteArray("MDBOPTS") << QByteArray("debug_all:use_index");
    }
    void libmdbEnvironmentCleared()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, value);
        const QString jet3 = fixtures::writeDb(m_dir, QStringLiteral("env3-%1.mdb").arg(++m_serial),
            {Version::Jet3, 936, {fixtures::cityTable({{t("110105"), t("朝阳区")}})}});
        qputenv(variable.constData(), value);
        clearLibmdbEnvironment();
        QVERIFY(!qEnvironmentVariableIsSet(variable.constData()));
        fixtures::Names names4, names3;
        const QByteArray console = fixtures::captureConsole([&] {
            names4 = fixtures::query(m_good, QStringLiteral("110105"));
            names3 = fixtures::query(jet3, QStringLiteral("110105"));
        });
        QCOMPARE(console, QByteArray());
        QCOMPARE(names4.province, QStringLiteral("区0"));
        QCOMPARE(names4.county, QStringLiteral("区105"));
        QCOMPARE(names3.county, QStringLiteral("朝阳区"));
    }

    // Lookups only read: bytes and modification time stay, even for a file
    // the user may not write.
    void fileUnchanged_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("writable") << false;
        QTest::newRow("read-only") << true;
    }
    void fileUnchanged()
    {
        QFETCH(bool, readOnly);
        const QString path = writeBytes(m_goodBytes);
        {
            QFile touch(path);
            QVERIFY(touch.open(QIODevice::ReadWrite));
            QVERIFY(touch.setFileTime(QDateTime::fromSecsSinceEpoch(1000000000), QFileDevice::FileModificationTime));
        }
        if (readOnly)
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        const QDateTime mtime = QFileInfo(path).lastModified();
        for (int i = 0; i < 20; ++i)
            fixtures::query(path, QStringLiteral("110105"));
        QCOMPARE(fixtures::query(path, QStringLiteral("110105")).county, QStringLiteral("区105"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), m_goodBytes);
        QCOMPARE(QFileInfo(path).lastModified(), mtime);
    }

    // A file replaced between lookups is read afresh: nothing is cached.
    void replacedFileReadAfresh()
    {
        const QString path = m_dir.filePath(QStringLiteral("replaced.mdb"));
        QVERIFY(writeDatabaseFile(path, {Version::Jet4, 936, {fixtures::cityTable({{t("110000"), t("旧名")}})}}));
        std::unique_ptr<Connection> cn;
        std::unique_ptr<Recordset> rs;
        QCOMPARE(lookupName(cn, rs, path, QStringLiteral("110000")).name, QStringLiteral("旧名"));
        QVERIFY(writeDatabaseFile(path, {Version::Jet3, 936, {fixtures::cityTable({{t("110000"), t("新名")}})}}));
        QCOMPARE(lookupName(cn, rs, path, QStringLiteral("110000")).name, QStringLiteral("新名"));
        QFile::remove(path);
        QCOMPARE(lookupName(cn, rs, path, QStringLiteral("110000")).status, LookupStatus::Unreadable);
    }

    // Repeated lookups, found, not found and failed, leave no descriptor open.
    void noDescriptorGrowth()
    {
        if (fixtures::openDescriptorCount() < 0)
            QSKIP("needs /proc/self/fd to count open descriptors");
        const QString bad = damaged(Damage::RowOffsetsOutOfPage);
        const QString missing = damaged(Damage::Missing);
        fixtures::query(m_good, QStringLiteral("110105"));  // first-use set-up out of the count
        const int before = fixtures::openDescriptorCount();
        for (int i = 0; i < 300; ++i) {
            fixtures::query(m_good, QStringLiteral("110105"));
            fixtures::query(m_good, QStringLiteral("990000"));
            fixtures::query(bad, QStringLiteral("110105"));
            fixtures::query(missing, QStringLiteral("110105"));
        }
        QCOMPARE(fixtures::openDescriptorCount(), before);
    }
};

QTEST_GUILESS_MAIN(LookupFaults)
#include "tst_lookup_faults.moc"
