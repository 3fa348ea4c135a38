#pragma once
// A table's usage map: the pages it owns. Stored inline in the map row
// (type 0: first page, then a bitmap) or, for tables too large for that, as
// a list of usage map pages (type 1), each a bitmap of its range of pages.

#include "region/lookup/headercheck.h"

#include <QList>

namespace region::jetguard {

// The pages the map row names, in the order mdb_map_find_next returns them
// for a scan that starts at page 0; false when a page lies outside the file
// or the map is of neither type.
bool usageMapPages(const QByteArray &file, const JetLayout &layout, const uchar *map, int mapSize,
                   QList<quint32> *pages);

} // namespace region::jetguard
