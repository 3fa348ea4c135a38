#include "citylisting.h"

#include <QFile>
#include <QFileInfo>

// mdbtools.h includes glib.h inside extern "C", where glib's C++ templates
// fail to compile; included first, glib.h is not read again there.
#include <glib.h>
#include <mdbtools.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct HandleCloser {
    void operator()(MdbHandle *mdb) const { mdb_close(mdb); }
};
struct TableFreer {
    void operator()(MdbTableDef *table) const { mdb_free_tabledef(table); }
};

int columnNumber(MdbTableDef *table, const char *name)
{
    for (unsigned int i = 0; i < table->num_cols; ++i) {
        const auto *col = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, i));
        if (g_ascii_strcasecmp(col->name, name) == 0)
            return int(i) + 1; // libmdb numbers bound columns from 1
    }
    return -1;
}

} // namespace

bool listCities(const QString &path, QTextStream &out, QString *error)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        *error = QStringLiteral("%1: cannot read the file").arg(path);
        return false;
    }
    const QByteArray name = QFile::encodeName(path);
    std::unique_ptr<MdbHandle, HandleCloser> mdb(mdb_open(name.constData(), MDB_NOFLAGS));
    if (!mdb) {
        *error = QStringLiteral("%1: not an Access database").arg(path);
        return false;
    }
    if (!mdb_read_catalog(mdb.get(), MDB_TABLE)) {
        *error = QStringLiteral("%1: cannot read the table catalog").arg(path);
        return false;
    }
    std::unique_ptr<MdbTableDef, TableFreer> table(
        mdb_read_table_by_name(mdb.get(), const_cast<gchar *>("city"), MDB_TABLE));
    if (!table || !mdb_read_columns(table.get())) {
        *error = QStringLiteral("%1: no table named city").arg(path);
        return false;
    }
    const int codeCol = columnNumber(table.get(), "code");
    const int nameCol = columnNumber(table.get(), "name");
    if (codeCol < 0 || nameCol < 0) {
        *error = QStringLiteral("%1: table city lacks a %2 column")
                     .arg(path, codeCol < 0 ? QStringLiteral("code") : QStringLiteral("name"));
        return false;
    }
    const size_t bindSize = std::max<size_t>(mdb->bind_size, MDB_BIND_SIZE);
    std::vector<char> code(bindSize + 1, '\0');
    std::vector<char> cityName(bindSize + 1, '\0');
    mdb_bind_column(table.get(), codeCol, code.data(), nullptr);
    mdb_bind_column(table.get(), nameCol, cityName.data(), nullptr);
    mdb_rewind_table(table.get());
    while (mdb_fetch_row(table.get())) {
        out << QString::fromUtf8(code.data()) << u',' << QString::fromUtf8(cityName.data())
            << u'\n';
    }
    return true;
}
