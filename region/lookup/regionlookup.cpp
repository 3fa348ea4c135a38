#include "regionlookup.h"
#include "citytable.h"

#include "jetguard.h"

// glib first: mdbtools.h uses its types without including it in C++ builds.
#include <glib.h>
#include <mdbtools.h>

#include <QByteArray>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <vector>

namespace region {

using jetguard::CrackColumn;
using jetguard::FieldPos;
using jetguard::JetLayout;
using jetguard::TableCheck;

namespace {

// The bundled national table is a few hundred kilobytes; anything this big
// is not a region database and is not worth reading into memory.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

constexpr quint32 kCatalogPage = 2;  // MSysObjects' table definition
constexpr int kObjectTypeTable = 1;

// libmdb reads these variables: MDBICONV would also convert column names
// (then no column is found by name), MDB_JET3_CHARSET overrides the file's
// own code page, MDBOPTS turns on debug dumps to stdout, MDBPATH sends a
// missing file on a search that never ends at an empty component. They are
// cleared while libmdb sets up a handle and loads its options, and put back
// afterwards.
class LibmdbEnvironment {
public:
    LibmdbEnvironment() : m_lock(&mutex())
    {
        for (int i = 0; i < kCount; ++i) {
            m_set[i] = qEnvironmentVariableIsSet(kNames[i]);
            if (m_set[i]) {
                m_saved[i] = qgetenv(kNames[i]);
                qunsetenv(kNames[i]);
            }
        }
        // libmdb parses MDBOPTS once per thread, on first use: make that
        // first use happen now, with the variable cleared.
        mdb_get_option(0);
    }
    ~LibmdbEnvironment()
    {
        for (int i = 0; i < kCount; ++i) {
            if (m_set[i])
                qputenv(kNames[i], m_saved[i]);
        }
    }

private:
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static constexpr int kCount = 4;
    static constexpr const char *kNames[kCount] = {"MDBICONV", "MDB_JET3_CHARSET", "MDBOPTS",
                                                  "MDBPATH"};
    QMutexLocker<QMutex> m_lock;
    bool m_set[kCount] = {};
    QByteArray m_saved[kCount];
};

// Reads a whole regular file without blocking on anything else (a FIFO or
// device named like the database would hang a plain read).
std::optional<QByteArray> readRegularFile(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> result;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxFileSize) {
        QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
        qsizetype got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        bytes.truncate(got);  // shrank while being read: the checks judge what we got
        result = std::move(bytes);
    }
    ::close(fd);
    return result;
}

QString fromUtf8(const char *text, int length)
{
    return QString::fromUtf8(text, length);
}

} // namespace

// --- Connection -----------------------------------------------------------

struct Connection::Impl {
    QByteArray bytes;  // libmdb reads these through fmemopen: must outlive mdb
    JetLayout layout;
    MdbHandle *mdb = nullptr;

    ~Impl()
    {
        if (mdb)
            mdb_close(mdb);
    }

    const uchar *page(quint32 n) const
    {
        return reinterpret_cast<const uchar *>(bytes.constData()) + qint64(n) * layout.pageSize;
    }

    // Converts stored text (Jet 4 UCS-2 or compressed, Jet 3 code page) to a
    // QString the way libmdb converts a bound column.
    QString text(const void *data, int size) const
    {
        std::vector<char> buf(mdb->bind_size > 0 ? mdb->bind_size : MDB_BIND_SIZE);
        const int n = mdb_unicode2ascii(mdb, static_cast<const char *>(data), size_t(size),
                                        buf.data(), buf.size());
        return fromUtf8(buf.data(), n);
    }
};

Connection::Connection(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
Connection::~Connection() = default;

bool Connection::isJet3() const
{
    return d->layout.jet3;
}

std::unique_ptr<Connection> Connection::open(const QString &dbFile, LookupStatus *status)
{
    *status = LookupStatus::Unreadable;
    auto impl = std::make_unique<Impl>();
    std::optional<QByteArray> bytes = readRegularFile(dbFile);
    if (!bytes)
        return nullptr;
    impl->bytes = std::move(*bytes);
    if (jetguard::checkHeader(impl->bytes, &impl->layout) != jetguard::HeaderCheck::Ok)
        return nullptr;
    {
        LibmdbEnvironment env;
        impl->mdb = mdb_open_buffer(impl->bytes.data(), size_t(impl->bytes.size()), MDB_NOFLAGS);
    }
    if (!impl->mdb)
        return nullptr;
    // Encrypted pages would reach libmdb deciphered but our checks would see
    // ciphertext; region databases are never encrypted.
    if (impl->mdb->f->db_key != 0 || bool(impl->mdb->f->jet_version == MDB_VER_JET3) != impl->layout.jet3)
        return nullptr;
    *status = LookupStatus::Found;
    return std::unique_ptr<Connection>(new Connection(std::move(impl)));
}

// --- Recordset ------------------------------------------------------------

struct Recordset::Impl {
    Connection::Impl *cn = nullptr;
    MdbCatalogEntry *entry = nullptr;
    MdbTableDef *table = nullptr;
    TableCheck check;
    std::vector<CrackColumn> crack;  // table->columns order
    std::vector<MdbField> fields;
    std::vector<FieldPos> positions;
    int codeCol = -1;  // of table city, found when it is opened
    int nameCol = -1;

    ~Impl()
    {
        if (table)
            mdb_free_tabledef(table);
        g_free(entry);
    }

    MdbColumn *column(unsigned i) const
    {
        return static_cast<MdbColumn *>(g_ptr_array_index(table->columns, i));
    }

    int columnIndex(const char *name) const
    {
        for (unsigned i = 0; i < table->num_cols; ++i) {
            if (!g_ascii_strcasecmp(column(i)->name, name))
                return int(i);
        }
        return -1;
    }

    // Reads the definition on tdefPage with libmdb, after the checks say
    // every read it makes stays in the file. Builds the catalog entry itself
    // instead of going through mdb_read_catalog, which parses property blobs
    // that can hang or flood the terminal and that a lookup never needs.
    bool load(Connection::Impl &conn, quint32 tdefPage, const char *name, int objectType)
    {
        cn = &conn;
        std::optional<TableCheck> checked = jetguard::checkTable(conn.bytes, conn.layout, tdefPage);
        if (!checked)
            return false;
        check = std::move(*checked);

        entry = g_new0(MdbCatalogEntry, 1);
        entry->mdb = conn.mdb;
        g_strlcpy(entry->object_name, name, sizeof entry->object_name);
        entry->object_type = objectType;
        entry->table_pg = tdefPage;
        table = mdb_read_table(entry);
        if (!table)
            return false;
        if (!mdb_read_columns(table) || table->num_cols != check.numCols
            || table->columns->len != check.numCols)
            return false;
        crack.resize(table->num_cols);
        for (unsigned i = 0; i < table->num_cols; ++i) {
            const MdbColumn *c = column(i);
            crack[i] = CrackColumn{c->col_num, int(c->var_col_num), c->fixed_offset, c->col_size,
                                   bool(c->is_fixed)};
        }
        fields.resize(table->num_cols ? table->num_cols : 1);
        positions.resize(fields.size());
        return true;
    }

    enum class Walk { Done, Stopped, Corrupt };

    // Visits the rows in stored order: the data pages in usage-map order,
    // the rows of each page in slot order, deleted rows left out. Each row
    // is checked and its field positions computed exactly as mdb_crack_row
    // will; `visit(row)` reads the stored bytes at those positions (nothing
    // converted) and returns true to stop. Only a row the caller wants is
    // then handed to libmdb, through crackCurrent().
    template <typename Visit>
    Walk walk(Visit &&visit)
    {
        const JetLayout &layout = cn->layout;
        for (quint32 pg : check.dataPages) {
            const uchar *page = cn->page(pg);
            // Pages the map names that hold another object's rows: libmdb's
            // own scan skips them too (with a warning we do not want).
            if (page[0] != 0x01 || mdb_get_int32(const_cast<uchar *>(page), 4) != long(check.tdefPage))
                continue;
            const int rows = jetguard::dataPageRowCount(page, layout);
            if (rows < 0)
                return Walk::Corrupt;
            for (int r = 0; r < rows; ++r) {
                jetguard::RowSlot slot;
                if (!jetguard::rowSlot(page, layout, r, &slot))
                    return Walk::Corrupt;
                // Overflow slots point at a row stored elsewhere, which
                // libmdb cannot follow either.
                if (slot.deleted || slot.overflow || slot.size == 0)
                    continue;
                if (!jetguard::crackRow(page, layout, slot.start, slot.size, crack.data(),
                                      int(crack.size()), table->num_var_cols, positions.data(),
                                      offsets))
                    return Walk::Corrupt;
                current = {pg, slot.start, slot.size, page};
                if (visit())
                    return Walk::Stopped;
            }
        }
        return Walk::Done;
    }

    // Stored bytes of column i in the current row, or nullptr for NULL.
    const uchar *stored(int i, int *size) const
    {
        const FieldPos &f = positions[size_t(i)];
        *size = f.size;
        return f.null ? nullptr : current.page + f.start;
    }

    // libmdb's split of the current row (mdb_crack_row on its own copy of
    // the page). The checks made it safe; it must agree with them.
    const MdbField *crackCurrent()
    {
        if (mdb_read_pg(cn->mdb, current.pg) != cn->layout.pageSize)
            return nullptr;
        if (mdb_crack_row(table, current.start, size_t(current.size), fields.data()) < 0)
            return nullptr;
        for (size_t i = 0; i < crack.size(); ++i) {
            const MdbField &f = fields[i];
            const FieldPos &p = positions[i];
            if (bool(f.is_null) != p.null || (!p.null && (f.start != p.start || f.siz != p.size)))
                return nullptr;
        }
        return fields.data();
    }

    struct Current {
        quint32 pg = 0;
        int start = 0;
        int size = 0;
        const uchar *page = nullptr;
    } current;
    std::vector<unsigned> offsets;
};

Recordset::Recordset(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
Recordset::~Recordset() = default;

std::unique_ptr<Recordset> Recordset::open(Connection &cn, const QString &table,
                                           LookupStatus *status)
{
    *status = LookupStatus::Unreadable;
    Connection::Impl &conn = cn.impl();
    const QByteArray wanted = table.toUtf8();

    // Find the table's definition page in the system catalog.
    quint32 tdefPage = 0;
    {
        Impl sys;
        if (!sys.load(conn, kCatalogPage, "MSysObjects", MDB_SYSTEM_TABLE))
            return nullptr;
        const int idCol = sys.columnIndex("Id");
        const int nameCol = sys.columnIndex("Name");
        const int typeCol = sys.columnIndex("Type");
        if (idCol < 0 || nameCol < 0 || typeCol < 0)
            return nullptr;
        const MdbColumn *id = sys.column(unsigned(idCol));
        const MdbColumn *name = sys.column(unsigned(nameCol));
        const MdbColumn *type = sys.column(unsigned(typeCol));
        if (id->col_type != MDB_LONGINT || name->col_type != MDB_TEXT || type->col_type != MDB_INT)
            return nullptr;
        bool corrupt = false;
        const Impl::Walk w = sys.walk([&] {
            int idSize = 0, nameSize = 0, typeSize = 0;
            const uchar *typeValue = sys.stored(typeCol, &typeSize);
            if (!typeValue || typeSize < 2 || mdb_get_int16(const_cast<uchar *>(typeValue), 0) != kObjectTypeTable)
                return false;
            if (!sys.stored(nameCol, &nameSize) || !sys.stored(idCol, &idSize) || idSize < 4)
                return false;
            // A table: let libmdb split the row and convert the name.
            const MdbField *f = sys.crackCurrent();
            if (!f) {
                corrupt = true;
                return true;
            }
            const QString objectName = conn.text(f[nameCol].value, f[nameCol].siz);
            if (objectName.toUtf8().compare(wanted, Qt::CaseInsensitive) != 0)
                return false;
            tdefPage = quint32(mdb_get_int32(f[idCol].value, 0)) & 0x00ffffffu;
            return true;
        });
        if (corrupt || w == Impl::Walk::Corrupt)
            return nullptr;
        if (w == Impl::Walk::Done) {
            *status = LookupStatus::NoTable;
            return nullptr;
        }
    }

    auto impl = std::make_unique<Impl>();
    if (!impl->load(conn, tdefPage, wanted.constData(), MDB_TABLE))
        return nullptr;
    impl->codeCol = impl->columnIndex("code");
    impl->nameCol = impl->columnIndex("name");
    if (impl->codeCol < 0 || impl->nameCol < 0 || impl->column(unsigned(impl->codeCol))->col_type != MDB_TEXT
        || impl->column(unsigned(impl->nameCol))->col_type != MDB_TEXT) {
        *status = LookupStatus::NoColumns;
        return nullptr;
    }
    *status = LookupStatus::Found;
    return std::unique_ptr<Recordset>(new Recordset(std::move(impl)));
}

LookupResult Recordset::findFirst(const QString &key)
{
    Impl &s = *d;
    Connection::Impl &conn = *s.cn;
    const int code = s.codeCol;
    const int name = s.nameCol;

    // The key in the file's own encoding, so that rows are compared before
    // any of their text is converted: converting 7,000 codes costs far more
    // than the whole scan.
    QByteArray jet3Key;
    if (conn.layout.jet3) {
        const QByteArray utf8 = key.toUtf8();
        bool ascii = true;
        for (char c : utf8)
            ascii = ascii && uchar(c) < 0x80;
        if (ascii) {
            jet3Key = utf8;  // every Jet 3 code page libmdb maps is ASCII-compatible
        } else {
            std::vector<char> out(size_t(utf8.size()) * 4 + 16);
            const int n = mdb_ascii2unicode(conn.mdb, utf8.constData(), size_t(utf8.size()),
                                            out.data(), out.size());
            jet3Key = QByteArray(out.data(), n);
            // A key the code page cannot hold matches nothing.
            if (conn.text(jet3Key.constData(), int(jet3Key.size())) != key)
                return {QString(), LookupStatus::NotFound};
        }
    }
    const auto *key16 = reinterpret_cast<const char16_t *>(key.utf16());
    const int keyLength = int(key.size());

    LookupResult result{QString(), LookupStatus::NotFound};
    bool corrupt = false;
    const Impl::Walk w = s.walk([&] {
        int size = 0;
        const uchar *storedCode = s.stored(code, &size);
        if (!storedCode)
            return false;
        const bool equal = conn.layout.jet3
            ? size == jet3Key.size() && std::memcmp(storedCode, jet3Key.constData(), size_t(size)) == 0
            : jetguard::jet4TextEquals(storedCode, size, key16, keyLength);
        if (!equal)
            return false;
        // The match: libmdb splits the row and converts its name.
        const MdbField *f = s.crackCurrent();
        if (!f) {
            corrupt = true;
            return true;
        }
        result.status = LookupStatus::Found;
        if (!f[name].is_null && f[name].value)
            result.name = conn.text(f[name].value, f[name].siz);
        return true;
    });
    if (corrupt || w == Impl::Walk::Corrupt)
        return {QString(), LookupStatus::Unreadable};
    return result;
}

CityTable readCityTable(const QString &dbFile)
{
    CityTable result;
    LookupStatus status = LookupStatus::Unreadable;
    std::unique_ptr<Connection> cn = Connection::open(dbFile, &status);
    if (!cn) {
        result.status = status;
        return result;
    }
    std::unique_ptr<Recordset> rs = Recordset::open(*cn, QStringLiteral("city"), &status);
    if (!rs) {
        result.status = status;
        return result;
    }
    Recordset::Impl &s = rs->impl();
    Connection::Impl &conn = *s.cn;
    bool corrupt = false;
    const Recordset::Impl::Walk w = s.walk([&] {
        const MdbField *f = s.crackCurrent();
        if (!f) {
            corrupt = true;
            return true;
        }
        CityRow row;
        const MdbField &code = f[s.codeCol];
        const MdbField &name = f[s.nameCol];
        if (!code.is_null && code.value)
            row.code = conn.text(code.value, code.siz);
        row.nameIsNull = name.is_null || !name.value;
        if (!row.nameIsNull)
            row.name = conn.text(name.value, name.siz);
        result.rows.append(std::move(row));
        return false;
    });
    if (corrupt || w == Recordset::Impl::Walk::Corrupt) {
        result.rows.clear();
        return result;  // Unreadable
    }
    result.status = LookupStatus::Found;
    return result;
}

// --- Keys and the lookup --------------------------------------------------

QString provinceKey(const QString &pCode)
{
    return pCode.left(2) + QStringLiteral("0000");
}

QString cityKey(const QString &pCode)
{
    return pCode.left(4) + QStringLiteral("00");
}

QString countyKey(const QString &pCode)
{
    return pCode.left(6);
}

LookupResult lookupName(std::unique_ptr<Connection> &Cn, std::unique_ptr<Recordset> &Rs,
                        const QString &dbFile, const QString &key)
{
    // Closes the table, then the file, whichever way the lookup ends.
    struct Closer {
        std::unique_ptr<Connection> &cn;
        std::unique_ptr<Recordset> &rs;
        ~Closer()
        {
            rs.reset();
            cn.reset();
        }
    } closer{Cn, Rs};
    Rs.reset();
    Cn.reset();

    LookupStatus status = LookupStatus::Unreadable;
    Cn = Connection::open(dbFile, &status);
    if (!Cn)
        return {QString(), status};
    Rs = Recordset::open(*Cn, QStringLiteral("city"), &status);
    if (!Rs)
        return {QString(), status};
    return Rs->findFirst(key);
}

QString describe(LookupStatus status)
{
    switch (status) {
    case LookupStatus::Found:
        return QStringLiteral("Found / 已找到");
    case LookupStatus::NotFound:
        return QStringLiteral("No region with this code / 无此地区代码");
    case LookupStatus::Unreadable:
        return QStringLiteral("Region database missing or unreadable / 地区数据库缺失或无法读取");
    case LookupStatus::NoTable:
        return QStringLiteral("Region database has no table city / 地区数据库缺少 city 表");
    case LookupStatus::NoColumns:
        return QStringLiteral("Table city lacks text columns code and name / city 表缺少 code 或 name 文本列");
    }
    return QString();
}

} // namespace region
