#pragma once
// A data page's row offset table: where each row lies, its flags, and the
// row pointers (page << 8 | row) that usage maps, moved rows and long values
// use to name a row.

#include "region/lookup/headercheck.h"

namespace region::jetguard {

struct RowSlot {
    int start = 0;  // offset in the page, flags removed
    int size = 0;
    bool deleted = false;  // also set on the target of a moved row
    bool lookup = false;   // the row holds a pointer to where it moved
};

// Number of rows on a data page when its row table fits the page, else -1.
int dataPageRowCount(const uchar *page, const JetLayout &layout);
// Slot `row` of a data page, as mdb_find_row computes it; false when the
// offsets are out of order or range.
bool rowSlot(const uchar *page, const JetLayout &layout, int row, RowSlot *slot);
// The row `pgRow & 0xff` on page `pgRow >> 8`, as mdb_find_pg_row finds it.
bool findPageRow(const QByteArray &file, const JetLayout &layout, quint32 pgRow,
                 const uchar **page, RowSlot *slot);

// Where a table scan reads the row in slot `row` of one of the table's data
// pages, which Access may have left as:
enum class ScanRow {
    Skip,     // deleted, the target of a moved row (read through its pointer), or empty
    Row,      // *page/*pg/*slot: the row's bytes, here or where its pointer led
    Corrupt,  // a pointer out of the file, off the table's pages, or in a loop
};
ScanRow scanRow(const QByteArray &file, const JetLayout &layout, quint32 tdefPage,
                const uchar *page, quint32 pg, const RowSlot &slot, const uchar **rowPage,
                quint32 *rowPg, RowSlot *rowSlot);

} // namespace region::jetguard
