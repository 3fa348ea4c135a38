#include "region/lookup/catalog.h"

#include "region/lookup/tablescan.h"

namespace region {

namespace {
constexpr quint32 kCatalogPage = 2;  // MSysObjects' table definition
constexpr int kObjectTypeTable = 1;
} // namespace

LookupStatus findTable(Connection::Impl &conn, const QString &table, quint32 *tdefPage)
{
    const QByteArray wanted = table.toUtf8();
    Recordset::Impl sys;
    if (!sys.load(conn, kCatalogPage, "MSysObjects", MDB_SYSTEM_TABLE))
        return LookupStatus::Unreadable;
    const int idCol = sys.columnIndex("Id");
    const int nameCol = sys.columnIndex("Name");
    const int typeCol = sys.columnIndex("Type");
    if (idCol < 0 || nameCol < 0 || typeCol < 0)
        return LookupStatus::Unreadable;
    const MdbColumn *id = sys.column(unsigned(idCol));
    const MdbColumn *name = sys.column(unsigned(nameCol));
    const MdbColumn *type = sys.column(unsigned(typeCol));
    if (id->col_type != MDB_LONGINT || name->col_type != MDB_TEXT || type->col_type != MDB_INT)
        return LookupStatus::Unreadable;
    const bool jet4 = conn.layout->jet4();
    const auto *key16 = reinterpret_cast<const char16_t *>(table.utf16());
    const int keyLength = int(table.size());
    bool corrupt = false;
    const Recordset::Impl::Walk w = sys.walk([&] {
        int idSize = 0, nameSize = 0, typeSize = 0;
        const uchar *typeValue = sys.stored(typeCol, &typeSize);
        if (!typeValue || typeSize < 2 || jet::get16(typeValue) != kObjectTypeTable)
            return false;
        const uchar *storedName = sys.stored(nameCol, &nameSize);
        if (!storedName || !sys.stored(idCol, &idSize) || idSize < 4)
            return false;
        // Jet 4 names are compared as stored; only the match is converted.
        if (jet4 && !jetguard::jet4TextEqualsIgnoringCase(storedName, nameSize, key16, keyLength))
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
        *tdefPage = quint32(mdb_get_int32(f[idCol].value, 0)) & 0x00ffffffu;
        return true;
    });
    if (corrupt || w == Recordset::Impl::Walk::Corrupt)
        return LookupStatus::Unreadable;
    return w == Recordset::Impl::Walk::Done ? LookupStatus::NoTable : LookupStatus::Found;
}

} // namespace region
