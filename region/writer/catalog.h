// The system catalog, MSysObjects: its table definition is always on page 2,
// and readers find every other table through its rows.
#pragma once

#include "columns.h"

namespace region::detail {

constexpr quint32 catalogPage = 2;

// Id, Name, Type, Flags: what readers look tables up by. LvProp (object
// properties) is bound by libmdb, so it exists, always NULL.
QList<ColumnDef> catalogColumns(const Format &format);

// A catalog row for a table whose definition starts on page tdefPage.
QList<Field> catalogRow(quint32 tdefPage, const QByteArray &encodedName, bool system);

} // namespace region::detail
