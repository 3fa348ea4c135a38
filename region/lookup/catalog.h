#pragma once
// The system catalog (MSysObjects, whose definition is always on page 2):
// where a table's definition lives. Internal to the lookup.

#include "region/lookup/database.h"

namespace region {

// The definition page of the user table named `table` (any case): Found with
// *tdefPage set, NoTable, or Unreadable when the catalog is damaged.
LookupStatus findTable(Connection::Impl &conn, const QString &table, quint32 *tdefPage);

} // namespace region
