#include "region/lookup/rowslots.h"

namespace region::jetguard {

namespace {
// Access moves a grown row once and updates the pointer left behind if it
// moves again; a few hops allow for other writers, more is a loop.
constexpr int kMaxRowHops = 8;
constexpr int kRowPointerSize = 4;  // row number, then 3-byte page number
} // namespace

int dataPageRowCount(const uchar *page, const JetLayout &layout)
{
    const int rows = int(jet::get16(page + layout.dataRowCount));
    if (layout.dataRowCount + 2 + rows * 2 > layout.pageSize)
        return -1;
    return rows;
}

bool rowSlot(const uchar *page, const JetLayout &layout, int row, RowSlot *slot)
{
    const int rco = layout.dataRowCount;
    if (row < 0 || row > 1000 || rco + 2 + row * 2 + 2 > layout.pageSize)
        return false;
    const int raw = int(jet::get16(page + rco + 2 + row * 2));
    const int next = row == 0 ? layout.pageSize : int(jet::get16(page + rco + row * 2)) & jet::rowOffset::mask;
    const int start = raw & jet::rowOffset::mask;
    if (start >= layout.pageSize || start > next || next > layout.pageSize)
        return false;
    // The row must lie past the row table, or it overlaps the page header.
    if (start < rco + 2)
        return false;
    slot->start = start;
    slot->size = next - start;
    slot->deleted = raw & jet::rowOffset::deleted;
    slot->lookup = raw & jet::rowOffset::lookup;
    return true;
}

bool findPageRow(const QByteArray &file, const JetLayout &layout, quint32 pgRow,
                 const uchar **page, RowSlot *slot)
{
    if (pgRow & 0x80000000u)  // libmdb shifts a signed int: the page is garbage
        return false;
    const quint32 pg = pgRow >> 8;
    if (pg >= pageCount(file, layout))
        return false;
    *page = pageAt(file, layout, pg);
    return rowSlot(*page, layout, int(pgRow & 0xff), slot);
}

ScanRow scanRow(const QByteArray &file, const JetLayout &layout, quint32 tdefPage,
                const uchar *page, quint32 pg, const RowSlot &slot, const uchar **rowPage,
                quint32 *rowPg, RowSlot *rowSlotOut)
{
    if (slot.deleted || slot.size == 0)
        return ScanRow::Skip;
    const uchar *at = page;
    quint32 atPg = pg;
    RowSlot s = slot;
    for (int hop = 0; s.lookup; ++hop) {
        // The row moved: its slot keeps a pointer; the row itself, flagged
        // deleted, lives on another data page of the same table.
        if (hop == kMaxRowHops || s.size < kRowPointerSize)
            return ScanRow::Corrupt;
        const quint32 pointer = jet::get32(at + s.start);
        const uchar *target = nullptr;
        if (!findPageRow(file, layout, pointer, &target, &s))
            return ScanRow::Corrupt;
        if (target[0] != jet::page::data || jet::get32(target + 4) != tdefPage)
            return ScanRow::Corrupt;
        at = target;
        atPg = pointer >> 8;
    }
    if (s.size == 0)
        return ScanRow::Corrupt;
    *rowPage = at;
    *rowPg = atPg;
    *rowSlotOut = s;
    return ScanRow::Row;
}

} // namespace region::jetguard
