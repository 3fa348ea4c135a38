#include "tests/writer/libmdbreader.h"

#include <QFile>

#include "region/lookup/libmdbheader.h"

#include <memory>
#include <vector>

namespace {

struct HandleCloser {
    void operator()(MdbHandle *mdb) const { mdb_close(mdb); }
};
using Handle = std::unique_ptr<MdbHandle, HandleCloser>;

Handle open(const QString &path) { return Handle(mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS)); }

} // namespace

std::optional<HeaderInfo> libmdbHeader(const QString &path)
{
    Handle mdb = open(path);
    if (!mdb)
        return std::nullopt;
    return HeaderInfo{int(mdb->f->jet_version), mdb->f->code_page, mdb->f->lang_id};
}

std::optional<QStringList> libmdbTableNames(const QString &path)
{
    Handle mdb = open(path);
    if (!mdb || !mdb_read_catalog(mdb.get(), MDB_TABLE))
        return std::nullopt;
    QStringList names;
    for (unsigned int i = 0; i < mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (mdb_is_user_table(entry))
            names.append(QString::fromUtf8(entry->object_name));
    }
    return names;
}

std::optional<ReadTable> libmdbReadTable(const QString &path, const QString &tableName)
{
    Handle mdb = open(path);
    if (!mdb)
        return std::nullopt;
    QByteArray name = tableName.toUtf8();
    MdbTableDef *table = mdb_read_table_by_name(mdb.get(), name.data(), MDB_TABLE);
    if (!table)
        return std::nullopt;
    std::unique_ptr<MdbTableDef, void (*)(MdbTableDef *)> owner(table, mdb_free_tabledef);
    if (!mdb_read_columns(table))
        return std::nullopt;

    ReadTable result;
    const unsigned int count = table->num_cols;
    std::vector<std::vector<char>> buffers(count, std::vector<char>(mdb->bind_size + 1));
    for (unsigned int i = 0; i < count; ++i) {
        auto *col = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, i));
        result.columns.append(QString::fromUtf8(col->name));
        mdb_bind_column(table, int(i) + 1, buffers[i].data(), nullptr);
    }
    mdb_rewind_table(table);
    std::vector<MdbField> fields(count);
    while (mdb_fetch_row(table)) {
        // Bound text is "" for NULL too: crack the row again for its nulls.
        int start = 0;
        size_t length = 0;
        if (mdb_find_row(mdb.get(), int(table->cur_row) - 1, &start, &length) != 0)
            return std::nullopt;
        if (mdb_crack_row(table, start & 0x1fff, length, fields.data()) < 0)
            return std::nullopt;
        QList<jet::Cell> row;
        for (unsigned int i = 0; i < count; ++i) {
            if (fields[i].is_null)
                row.append(std::nullopt);
            else
                row.append(QString::fromUtf8(buffers[i].data()));
        }
        result.rows.append(row);
    }
    return result;
}
