#pragma once
// The whole table `city` of a region database, read through the same
// structure checks as the lookup: for listing a database (regiondb list) and
// for checking a region list against it.

#include "region/lookup/regionlookup.h"

#include <QList>
#include <QString>

namespace region {

struct CityRow {
    QString code;  // empty for a NULL code
    QString name;  // empty for a NULL name
    bool nameIsNull = false;
};

// Every row of table `city` in stored order (the order the lookup scans and
// Access shows).
struct CityTable {
    LookupStatus status = LookupStatus::Unreadable;  // Found when the table was read, even if empty
    QList<CityRow> rows;
};

CityTable readCityTable(const QString &dbFile);

} // namespace region
