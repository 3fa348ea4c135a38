#include "region/lookup/regionlookup.h"

#include "region/lookup/catalog.h"
#include "region/lookup/tablescan.h"

#include <cstring>

namespace region {

Recordset::Recordset(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
Recordset::~Recordset() = default;

std::unique_ptr<Recordset> Recordset::open(Connection &cn, const QString &table, LookupStatus *status)
{
    Connection::Impl &conn = cn.impl();
    quint32 tdefPage = 0;
    *status = findTable(conn, table, &tdefPage);
    if (*status != LookupStatus::Found)
        return nullptr;
    *status = LookupStatus::Unreadable;
    auto impl = std::make_unique<Impl>();
    if (!impl->load(conn, tdefPage, table.toUtf8().constData(), MDB_TABLE))
        return nullptr;
    impl->codeCol = impl->columnIndex("code");
    impl->nameCol = impl->columnIndex("name");
    if (impl->codeCol < 0 || impl->nameCol < 0 || impl->column(unsigned(impl->codeCol))->col_type != MDB_TEXT) {
        *status = LookupStatus::NoColumns;
        return nullptr;
    }
    const int nameType = impl->column(unsigned(impl->nameCol))->col_type;
    if (nameType != MDB_TEXT && nameType != MDB_MEMO) {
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
    const bool jet3 = !conn.layout->jet4();

    // The key in the file's own encoding, so that rows are compared before
    // any of their text is converted: converting 7,000 codes costs far more
    // than the whole scan.
    QByteArray jet3Key;
    if (jet3) {
        const QByteArray utf8 = key.toUtf8();
        bool ascii = true;
        for (char c : utf8)
            ascii = ascii && uchar(c) < 0x80;
        if (ascii) {
            jet3Key = utf8;  // every Jet 3 code page libmdb maps is ASCII-compatible
        } else {
            std::vector<char> out(size_t(utf8.size()) * 4 + 16);
            const int n = mdb_ascii2unicode(conn.mdb, utf8.constData(), size_t(utf8.size()), out.data(), out.size());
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
        const bool equal = jet3 ? size == jet3Key.size() && std::memcmp(storedCode, jet3Key.constData(), size_t(size)) == 0
                                : jetguard::jet4TextEquals(storedCode, size, key16, keyLength);
        if (!equal)
            return false;
        // The match: libmdb splits the row, must agree with the checks, and
        // the name is converted.
        bool isNull = false;
        std::optional<QString> name;
        if (s.crackCurrent())
            name = s.text(s.nameCol, &isNull);
        if (!name) {
            corrupt = true;
            return true;
        }
        result.status = LookupStatus::Found;
        result.name = *name;
        return true;
    });
    if (corrupt || w == Impl::Walk::Corrupt)
        return {QString(), LookupStatus::Unreadable};
    return result;
}

LookupResult lookupName(std::unique_ptr<Connection> &Cn, std::unique_ptr<Recordset> &Rs, const QString &dbFile,
                        const QString &key)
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

} // namespace region
