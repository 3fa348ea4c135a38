// Writes Microsoft Access databases (Jet 4 / Access 2000, and Jet 3 /
// Access 97) holding tables of text columns, complete with the system
// catalog Access creates. Writes whole files; never edits a database.
#pragma once

#include "region/jet/jetformat.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace jet {

// A Jet text column (type 0x0A). maxLength counts UTF-16 units in Jet 4 and
// bytes of the database code page in Jet 3; at most 255 either way.
struct TextColumn {
    QString name;
    int maxLength = 255;
};

using Cell = std::optional<QString>; // std::nullopt stores NULL

struct TableSpec {
    QString name;
    QList<TextColumn> columns;
    QList<QList<Cell>> rows; // stored in this order, one cell per column
};

struct DatabaseSpec {
    Version format = Version::Jet4;
    // Windows code page recorded in the header; Jet 3 also stores its text
    // in it (936 = GBK). Jet 4 text is always UTF-16.
    quint16 codePage = 936;
    QList<TableSpec> tables;
    // When the catalog says every object was created and last changed, in
    // seconds since 1970 (UTC). A fixed default keeps the output the same
    // from run to run; 2000-01-01 00:00.
    qint64 created = 946684800;
};

// The whole database file; the same description always gives the same
// bytes. Returns an empty array and sets *error when the description cannot
// be stored (text too long or not encodable, a row too large for a page,
// duplicate names, ...).
QByteArray writeDatabase(const DatabaseSpec &database, QString *error = nullptr);

// Writes to a temporary file beside path and renames it into place, so a
// failure leaves an existing file at path untouched.
bool writeDatabaseFile(const QString &path, const DatabaseSpec &database, QString *error = nullptr);

} // namespace jet
