// Reads databases back through libmdb, the library the program itself uses,
// keeping NULL apart from empty text.
#pragma once

#include "region/writer/mdbwriter.h"

#include <QString>
#include <QStringList>

#include <optional>

struct ReadTable {
    QStringList columns;
    QList<QList<jet::Cell>> rows;
};

// What libmdb decodes from the scrambled part of the header page.
struct HeaderInfo {
    int jetVersion; // 0 = Jet 3, 1 = Jet 4
    int codePage;
    int sortOrder;
};
std::optional<HeaderInfo> libmdbHeader(const QString &path);

// Names of the user tables in catalog order; nullopt if the file cannot be
// opened.
std::optional<QStringList> libmdbTableNames(const QString &path);

// All rows of a table in stored order; nullopt if it cannot be read.
std::optional<ReadTable> libmdbReadTable(const QString &path, const QString &table);
