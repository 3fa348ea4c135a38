#include "region/writer/mdbwriter.h"

#include "region/writer/catalog.h"
#include "region/writer/datapages.h"
#include "region/writer/headerpage.h"
#include "region/writer/columns.h"
#include "region/writer/tabledef.h"
#include "region/writer/textcodec.h"

#include <QSaveFile>
#include <QSet>

namespace jet {

namespace detail {

QList<ColumnDef> numberColumns(QList<ColumnDef> columns)
{
    quint16 var = 0;
    quint16 fixedAt = 0;
    for (int i = 0; i < columns.size(); ++i) {
        ColumnDef &c = columns[i];
        c.number = quint16(i);
        if (c.type == type::boolean) {
            c.fixedOffset = 0; // stored in the null mask only
        } else if (c.fixed) {
            c.fixedOffset = fixedAt;
            fixedAt += c.size;
        } else {
            c.varIndex = var++;
        }
    }
    return columns;
}

} // namespace detail

namespace {

using namespace detail;

constexpr int maxNameLength = 64; // Access's limit for table and column names
constexpr int maxColumns = 255;

// A table ready for layout: definition plus encoded rows.
struct Table {
    TableDefInfo def;
    QByteArray encodedName; // as the catalog stores it
    QList<QByteArray> rows;
    QList<quint32> tdefPages;
    QList<QList<int>> rowsByPage;
    QList<quint32> dataPages;
};

bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

bool insertUnique(QSet<QString> &set, const QString &key)
{
    if (set.contains(key))
        return false;
    set.insert(key);
    return true;
}

bool checkName(const QString &what, const QString &name, QString *error)
{
    if (name.isEmpty())
        return fail(error, QStringLiteral("%1 has an empty name").arg(what));
    if (name.size() > maxNameLength)
        return fail(error, QStringLiteral("%1 name is longer than %2 characters")
                               .arg(what)
                               .arg(maxNameLength));
    return true;
}

bool prepareUserTable(const Format &format, quint16 codePage, const TableSpec &input, Table *out,
                      QString *error)
{
    const QString where = QStringLiteral("table \"%1\"").arg(input.name);
    if (!checkName(QStringLiteral("a table"), input.name, error))
        return false;
    if (input.columns.isEmpty())
        return fail(error, where + QStringLiteral(" has no columns"));
    if (input.columns.size() > maxColumns)
        return fail(error, where + QStringLiteral(" has more than %1 columns").arg(maxColumns));

    QList<ColumnDef> columns;
    QSet<QString> seen;
    QString err;
    for (const TextColumn &c : input.columns) {
        if (!checkName(where + QStringLiteral(": a column"), c.name, error))
            return false;
        // Readers look columns up ignoring case.
        if (!insertUnique(seen, c.name.toCaseFolded()))
            return fail(error, where + QStringLiteral(": duplicate column \"%1\"").arg(c.name));
        if (c.maxLength < 1 || c.maxLength > 255)
            return fail(error, where + QStringLiteral(": column \"%1\" length must be 1 to 255")
                                           .arg(c.name));
        const auto name = encodeName(format, codePage, c.name, &err);
        if (!name)
            return fail(error, where + QStringLiteral(": column name: ") + err);
        ColumnDef def{c.name, type::text,
                      quint16(format.jet4() ? 2 * c.maxLength : c.maxLength), false};
        columns.append(def);
        out->def.encodedNames.append(*name);
    }
    out->def.columns = numberColumns(columns);

    for (int r = 0; r < input.rows.size(); ++r) {
        const QList<Cell> &cells = input.rows[r];
        const QString at = where + QStringLiteral(" row %1").arg(r + 1);
        if (cells.size() != input.columns.size())
            return fail(error, at + QStringLiteral(": %1 cells for %2 columns")
                                        .arg(cells.size())
                                        .arg(input.columns.size()));
        QList<Field> fields;
        for (int c = 0; c < cells.size(); ++c) {
            const TextColumn &col = input.columns[c];
            if (!cells[c]) {
                fields.append(std::nullopt);
                continue;
            }
            const QString in = at + QStringLiteral(" column \"%1\"").arg(col.name);
            const auto bytes = encodeText(format, codePage, *cells[c], &err);
            if (!bytes)
                return fail(error, in + QStringLiteral(": ") + err);
            const qsizetype length = format.jet4() ? cells[c]->size() : bytes->size();
            if (length > col.maxLength)
                return fail(error, in + QStringLiteral(": text longer than %1").arg(col.maxLength));
            fields.append(*bytes);
        }
        QByteArray row = encodeRow(format, out->def.columns, fields);
        if (row.size() > format.maxRowSize())
            return fail(error, at + QStringLiteral(": row of %1 bytes does not fit a page")
                                        .arg(row.size()));
        out->rows.append(row);
    }
    out->def.rowCount = quint32(input.rows.size());
    return true;
}

QList<QByteArray> encodeRows(const Format &format, const QList<ColumnDef> &columns,
                             const QList<QList<Field>> &rows)
{
    QList<QByteArray> out;
    out.reserve(rows.size());
    for (const QList<Field> &row : rows)
        out.append(encodeRow(format, columns, row));
    return out;
}

} // namespace

QByteArray writeDatabase(const DatabaseSpec &database, QString *error)
{
    const Format &format = formatOf(database.format);
    const TextSettings text{database.codePage, sortOrderFor(format, database.codePage)};
    QString err;

    // The system tables come first, MSysObjects on page 2; then the user
    // tables in the order given.
    const QList<SystemTableDef> system = systemTables(format);
    QList<Table> tables;
    QSet<QString> names;
    for (const SystemTableDef &s : system) {
        Table table;
        table.def.system = true;
        table.def.columns = s.columns;
        for (const ColumnDef &c : s.columns) {
            const auto name = encodeName(format, database.codePage, c.name, &err);
            if (!name) {
                fail(error, err);
                return {};
            }
            table.def.encodedNames.append(*name);
        }
        names.insert(s.name.toCaseFolded());
        tables.append(table);
    }
    for (const TableSpec &t : database.tables) {
        Table table;
        if (!prepareUserTable(format, database.codePage, t, &table, error))
            return {};
        if (!insertUnique(names, t.name.toCaseFolded())) {
            fail(error, QStringLiteral("duplicate table name \"%1\"").arg(t.name));
            return {};
        }
        const auto name = encodeName(format, database.codePage, t.name, &err);
        if (!name) {
            fail(error, QStringLiteral("table \"%1\": name: ").arg(t.name) + err);
            return {};
        }
        table.encodedName = *name;
        tables.append(table);
    }

    // Page 0 is the header, page 1 the database's free-page map; the
    // definitions follow from page 2 on, then each table's data pages, then
    // the pages of the tables' usage maps. A table's object id is its
    // definition's first page, so the catalog rows can be made once the
    // definitions have their pages.
    quint32 nextPage = catalogPage;
    auto allocate = [&nextPage](qsizetype count) {
        QList<quint32> pages;
        for (qsizetype i = 0; i < count; ++i)
            pages.append(nextPage++);
        return pages;
    };
    for (Table &t : tables)
        t.tdefPages = allocate(buildTableDef(format, text, t.def, {}).size());
    QList<quint32> systemPages;
    for (qsizetype i = 0; i < system.size(); ++i)
        systemPages.append(tables[i].tdefPages[0]);
    QList<CatalogTable> userTables;
    for (qsizetype i = system.size(); i < tables.size(); ++i)
        userTables.append({tables[i].encodedName, tables[i].tdefPages[0]});
    const auto catalog = catalogRows(format, database.codePage, database.created, systemPages,
                                     userTables, &err);
    if (!catalog) {
        fail(error, err);
        return {};
    }
    tables[0].rows = encodeRows(format, tables[0].def.columns, catalog->objects);
    tables[1].rows = encodeRows(format, tables[1].def.columns, catalog->aces);
    for (qsizetype i = 0; i < 2; ++i) {
        tables[i].def.rowCount = quint32(tables[i].rows.size());
        for (const QByteArray &row : tables[i].rows) {
            if (row.size() > format.maxRowSize()) {
                fail(error, QStringLiteral("a system catalog row does not fit a page"));
                return {};
            }
        }
    }
    for (Table &t : tables) {
        t.rowsByPage = packRows(format, t.rows);
        t.dataPages = allocate(t.rowsByPage.size());
    }

    // Two map rows per table: the pages it owns, and those with free space
    // (none: the database is written once, complete). They stay off page 1,
    // as in Access's files, which leaves the free-page map room to grow.
    QList<QByteArray> mapRows;
    for (const Table &t : tables) {
        mapRows.append(usageMapRow(t.dataPages));
        mapRows.append(usageMapRow({}));
    }
    for (const QByteArray &row : mapRows) {
        // An inline bitmap covers about 32,000 pages (128 MB) in Jet 4.
        if (row.size() > format.maxRowSize()) {
            fail(error, QStringLiteral("database too large for its page usage maps"));
            return {};
        }
    }
    const QList<QList<int>> mapsByPage = packRows(format, mapRows, maxUsageMapRowsPerPage);
    const QList<quint32> mapPages = allocate(mapsByPage.size());
    for (qsizetype p = 0; p < mapsByPage.size(); ++p) {
        for (qsizetype r = 0; r < mapsByPage[p].size(); ++r) {
            const int mapIndex = mapsByPage[p][r];
            TableDefInfo &def = tables[mapIndex / 2].def;
            (mapIndex % 2 == 0 ? def.usageMap : def.freeMap) = pageRow(mapPages[p], int(r));
        }
    }

    // Every page is now placed: the free-page map marks them all in use.
    const QList<QByteArray> freePageMap = freePageMapRows(format, nextPage);
    if (freePageMap.isEmpty()) {
        fail(error, QStringLiteral("database too large for its free-page map"));
        return {};
    }

    QList<QByteArray> pages(nextPage);
    pages[0] = buildHeaderPage(format, text);
    pages[1] = buildDataPage(format, freePageMapOwner, freePageMap);
    for (qsizetype p = 0; p < mapsByPage.size(); ++p) {
        QList<QByteArray> rows;
        for (int i : mapsByPage[p])
            rows.append(mapRows[i]);
        pages[mapPages[p]] = buildDataPage(format, 0, rows);
    }
    for (const Table &t : tables) {
        const QList<QByteArray> tdef = buildTableDef(format, text, t.def, t.tdefPages);
        for (qsizetype i = 0; i < tdef.size(); ++i)
            pages[t.tdefPages[i]] = tdef[i];
        for (qsizetype p = 0; p < t.rowsByPage.size(); ++p) {
            QList<QByteArray> rows;
            for (int i : t.rowsByPage[p])
                rows.append(t.rows[i]);
            pages[t.dataPages[p]] = buildDataPage(format, t.tdefPages[0], rows);
        }
    }
    QByteArray file;
    file.reserve(qsizetype(pages.size()) * format.pageSize);
    for (const QByteArray &page : pages)
        file.append(page);
    return file;
}

bool writeDatabaseFile(const QString &path, const DatabaseSpec &database, QString *error)
{
    QString err;
    const QByteArray bytes = writeDatabase(database, &err);
    if (bytes.isEmpty())
        return fail(error, err);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString message = file.errorString();
        file.cancelWriting();
        return fail(error, message);
    }
    if (!file.commit())
        return fail(error, file.errorString());
    return true;
}

} // namespace jet
