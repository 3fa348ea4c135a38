// The region list region databases are built from: UTF-8 lines "code,name",
// and the database regiondb and the build make of it.
#pragma once

#include "mdbwriter.h"

#include <QList>
#include <QString>

namespace region {

struct RegionRow {
    QString code;
    QString name;
};

// Reads path. Accepts a UTF-8 byte order mark, CR LF line ends, blank lines
// and a first line "code,name". On failure returns false with *error as
// "path:line: message" (or "path: message" when the file cannot be read).
bool readRegionsCsv(const QString &path, QList<RegionRow> *rows, QString *error);

// A Jet 4 database with table "city": text columns code (6) and name (255,
// the largest a Jet text column has), one row per region in the order given.
DatabaseSpec regionDatabase(const QList<RegionRow> &rows);

} // namespace region
