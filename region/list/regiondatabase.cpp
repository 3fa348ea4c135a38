#include "region/list/regiondatabase.h"

namespace region {

jet::DatabaseSpec regionDatabase(const QList<RegionRow> &rows)
{
    jet::TableSpec city{QStringLiteral("city"),
                        {{QStringLiteral("code"), regionCodeLength}, {QStringLiteral("name"), maxRegionNameLength}},
                        {}};
    city.rows.reserve(rows.size());
    for (const RegionRow &r : rows)
        city.rows.append({r.code, r.name});
    jet::DatabaseSpec database;
    database.tables.append(city);
    return database;
}

} // namespace region
