// The system catalog a new Access database holds: the system tables
// (MSysObjects, MSysACEs, MSysQueries, MSysRelationships) with their
// definitions, and the rows of MSysObjects and MSysACEs that list and grant
// the containers, the database object, the system tables and the user
// tables. Access finds a table through its container ("Tables"), so every
// table's row names that container as its parent.
#pragma once

#include "region/writer/columns.h"

namespace jet::detail {

// MSysObjects' definition is always on page 2.
constexpr quint32 catalogPage = 2;

struct SystemTableDef {
    QString name;
    QList<ColumnDef> columns;
};

// The system tables in the order Access lays them out: MSysObjects first.
QList<SystemTableDef> systemTables(const Format &format);

// A table the catalog lists: its name as the catalog stores it and the
// first page of its definition, which is also its object id.
struct CatalogTable {
    QByteArray encodedName;
    quint32 tdefPage = 0;
};

struct CatalogRows {
    QList<QList<Field>> objects; // MSysObjects
    QList<QList<Field>> aces; // MSysACEs
};

// The rows for the system tables (systemPages, in systemTables() order) and
// the user tables, stamped with created (seconds since 1970, UTC). nullopt with *error set when the
// code page cannot store the names of the system objects.
std::optional<CatalogRows> catalogRows(const Format &format, quint16 codePage,
                                       qint64 created,
                                       const QList<quint32> &systemPages,
                                       const QList<CatalogTable> &userTables, QString *error);

// A Jet date: days since 1899-12-30 as a little-endian double, the time of
// day in the fraction.
QByteArray jetDate(qint64 secondsSinceEpoch);

} // namespace jet::detail
