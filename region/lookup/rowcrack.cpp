#include "region/lookup/rowcrack.h"

namespace region::jetguard {

bool crackRow(const uchar *page, const JetLayout &layout, int rowStart, int rowSize,
              const CrackColumn *columns, int numColumns, unsigned numVarCols, FieldPos *out,
              std::vector<unsigned> &offsets)
{
    const int countSize = layout.jet4() ? 2 : 1;
    if (rowStart < 0 || rowSize < countSize + 1 || rowStart + rowSize > layout.pageSize)
        return false;
    const int rowEnd = rowStart + rowSize - 1;
    const unsigned rowCols = layout.jet4() ? jet::get16(page + rowStart) : page[rowStart];
    const int bitmask = int((rowCols + 7) / 8);
    // libmdb's own test (against the page offset, not the row): it prints
    // and gives up when this fails.
    if (bitmask + (layout.jet4() ? 1 : 0) >= rowEnd)
        return false;
    const int nullmask = rowEnd - bitmask + 1;
    if (nullmask < rowStart + countSize)
        return false;

    unsigned rowVarCols = 0;
    if (numVarCols > 0) {
        if (!layout.jet4()) {
            const int countPos = rowEnd - bitmask;
            if (countPos < rowStart + countSize)
                return false;
            rowVarCols = page[countPos];
            const unsigned rowLen = unsigned(rowSize);
            unsigned jumps = (rowLen - 1) / 256;
            const unsigned colPtr = unsigned(rowEnd - bitmask) - jumps - 1;
            if ((colPtr - unsigned(rowStart) - rowVarCols) / 256 < jumps)
                --jumps;
            if (unsigned(bitmask) + jumps + 1 > unsigned(rowEnd))
                return false;
            // Lowest byte read: the offset table's last entry.
            if (int(colPtr) - int(rowVarCols) < rowStart + countSize || int(colPtr) > rowEnd)
                return false;
            offsets.resize(rowVarCols + 1);
            unsigned used = 0;
            for (unsigned i = 0; i <= rowVarCols; ++i) {
                while (used < jumps) {
                    const int at = rowEnd - bitmask - int(used) - 1;
                    if (at < rowStart)
                        return false;
                    if (i != page[at])
                        break;
                    ++used;
                }
                offsets[i] = page[colPtr - i] + used * 256;
            }
        } else {
            const int countPos = rowEnd - bitmask - 1;
            if (countPos < rowStart + countSize)
                return false;
            rowVarCols = jet::get16(page + countPos);
            if (unsigned(bitmask) + 3 + rowVarCols * 2 + 2 > unsigned(rowEnd))
                return false;
            const int lowest = rowEnd - bitmask - 3 - int(rowVarCols) * 2;
            if (lowest < rowStart + countSize)
                return false;
            offsets.resize(rowVarCols + 1);
            for (unsigned i = 0; i <= rowVarCols; ++i)
                offsets[i] = jet::get16(page + rowEnd - bitmask - 3 - int(i) * 2);
        }
    }

    const unsigned rowFixedCols = rowCols - rowVarCols;  // wraps as libmdb's does
    unsigned fixedFound = 0;
    for (int i = 0; i < numColumns; ++i) {
        const CrackColumn &c = columns[i];
        FieldPos &f = out[i];
        const int maskByte = nullmask + c.colNum / 8;
        if (maskByte >= layout.pageSize)
            return false;
        f.null = !(page[maskByte] & (1u << (c.colNum % 8)));
        if (c.fixed && fixedFound < rowFixedCols) {
            f.start = rowStart + c.fixedOffset + countSize;
            f.size = c.size;
            ++fixedFound;
        } else if (!c.fixed && unsigned(c.varColNum) < rowVarCols) {
            f.start = rowStart + int(offsets[size_t(c.varColNum)]);
            f.size = int(offsets[size_t(c.varColNum) + 1] - offsets[size_t(c.varColNum)]);
        } else {
            f.start = 0;
            f.size = 0;
            f.null = true;
            continue;
        }
        if (f.size < 0 || f.start < rowStart || f.start + f.size > rowStart + rowSize)
            return false;
    }
    return true;
}

} // namespace region::jetguard
