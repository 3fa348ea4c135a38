// The database regiondb and the build make of a region list.
#pragma once

#include "region/writer/mdbwriter.h"
#include "region/list/regionlist.h"

namespace region {

// A Jet 4 database with table "city": text columns code (6) and name (255,
// the largest a Jet text column has), one row per region in the order given.
jet::DatabaseSpec regionDatabase(const QList<RegionRow> &rows);

} // namespace region
