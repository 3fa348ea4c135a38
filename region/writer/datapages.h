// Rows, data pages and page usage maps.
#pragma once

#include "region/writer/columns.h"

namespace jet::detail {

// One row: column count, fixed area, variable values, their offset table
// (with Jet 3's jump table once the row passes 256 bytes), null mask.
QByteArray encodeRow(const Format &format, const QList<ColumnDef> &columns,
                     const QList<Field> &fields);

// Splits rows, kept in order, into groups that each fit one data page, at
// most maxRows a page. Every row must be at most format.maxRowSize() bytes.
QList<QList<int>> packRows(const Format &format, const QList<QByteArray> &rows,
                           int maxRows = Format::maxRowsPerPage);

// Table definitions point at usage maps with a row number that some readers
// (Jackcess) take as a signed byte: keep map rows below 128 on a page.
constexpr int maxUsageMapRowsPerPage = 127;

// A data page owned by the table whose definition starts on page owner
// (0 for pages no table owns). Row 0 sits at the end of the page.
QByteArray buildDataPage(const Format &format, quint32 owner, const QList<QByteArray> &rows);

// A usage map row of type 0 (inline bitmap) marking the given pages.
QByteArray usageMapRow(const QList<quint32> &pages);

// Page 1 as Access writes it: row 0 the database's map of free pages, row 1
// an empty map of the same kind. Both are inline maps from page 0; in the
// free-page map a set bit is a free page, so every page of the file is
// clear and every page past its end set. Access's blank databases give
// both 64 bytes of bitmap (Jet 4) or 128 (Jet 3); in larger files Access
// grows the free-page map in place, 4 bytes at a time, to take in the whole
// file. An empty list when the map would not fit the page.
QList<QByteArray> freePageMapRows(const Format &format, quint32 pageCount);

// Page 1's own owner field holds 1 in every file Access makes.
constexpr quint32 freePageMapOwner = 1;

// Page and row of a row, as table definitions point at usage maps.
inline quint32 pageRow(quint32 page, int row)
{
    return (page << 8) | quint32(row);
}

} // namespace jet::detail
