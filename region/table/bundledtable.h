#pragma once
// The region table for a list check. The national table the program comes
// with is built in: when sfzq6.mdb is still that file, byte for byte, its
// table is taken from the program instead of reading 7,000 rows through
// libmdb again, which was most of a list check's start-up. Any other file,
// an edited table included, is read through the guarded reader as ever.

#include "region/table/regiontable.h"

#include <QString>

namespace region {

// As RegionTable::read.
RegionTable readRegionTable(const QString &dbFile, LookupStatus *status);

// The national table built into the program, with no file at all (the
// library's callers who ship no sfzq6.mdb).
RegionTable bundledRegionTable();

} // namespace region
