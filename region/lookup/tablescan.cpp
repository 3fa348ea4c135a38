#include "region/lookup/tablescan.h"

#include <QByteArray>

#include <cstdio>
#include <cstdlib>

namespace region {

Recordset::Impl::~Impl()
{
    if (table)
        mdb_free_tabledef(table);
    std::free(entry);
}

int Recordset::Impl::columnIndex(const char *name) const
{
    for (unsigned i = 0; i < table->num_cols; ++i) {
        if (!qstricmp(column(i)->name, name))
            return int(i);
    }
    return -1;
}

bool Recordset::Impl::load(Connection::Impl &conn, quint32 tdefPage, const char *name, int objectType)
{
    cn = &conn;
    std::optional<jetguard::TableCheck> checked = jetguard::checkTable(conn.bytes, *conn.layout, tdefPage);
    if (!checked)
        return false;
    check = std::move(*checked);

    // Ours, zeroed as libmdb's own catalog makes them; libmdb never frees it.
    entry = static_cast<MdbCatalogEntry *>(std::calloc(1, sizeof(MdbCatalogEntry)));
    if (!entry)
        return false;
    entry->mdb = conn.mdb;
    std::snprintf(entry->object_name, sizeof entry->object_name, "%s", name);
    entry->object_type = objectType;
    entry->table_pg = tdefPage;
    table = mdb_read_table(entry);
    if (!table)
        return false;
    if (!mdb_read_columns(table) || table->num_cols != check.numCols || table->columns->len != check.numCols)
        return false;
    crack.resize(table->num_cols);
    for (unsigned i = 0; i < table->num_cols; ++i) {
        const MdbColumn *c = column(i);
        crack[i] =
            jetguard::CrackColumn{c->col_num, int(c->var_col_num), c->fixed_offset, c->col_size, bool(c->is_fixed)};
    }
    fields.resize(table->num_cols ? table->num_cols : 1);
    positions.resize(fields.size());
    return true;
}

const MdbField *Recordset::Impl::crackCurrent()
{
    if (mdb_read_pg(cn->mdb, current.pg) != cn->layout->pageSize)
        return nullptr;
    if (mdb_crack_row(table, current.start, size_t(current.size), fields.data()) < 0)
        return nullptr;
    for (size_t i = 0; i < crack.size(); ++i) {
        const MdbField &f = fields[i];
        const jetguard::FieldPos &p = positions[i];
        if (bool(f.is_null) != p.null || (!p.null && (f.start != p.start || f.siz != p.size)))
            return nullptr;
    }
    return fields.data();
}

std::optional<QString> Recordset::Impl::text(int i, bool *isNull) const
{
    int size = 0;
    const uchar *value = stored(i, &size);
    *isNull = !value;
    if (!value)
        return QString();
    if (column(unsigned(i))->col_type != MDB_MEMO)
        return cn->text(value, size);
    const std::optional<QByteArray> longValue = jetguard::readLongValue(cn->bytes, *cn->layout, value, size);
    if (!longValue)
        return std::nullopt;
    return cn->text(longValue->constData(), int(longValue->size()));
}

} // namespace region
