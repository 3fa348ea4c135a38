#include "jetguard.h"

#include <QSet>
#include <cstring>
#include <vector>

namespace region::jetguard {

namespace {

constexpr int kOffsetMask = 0x1fff;
constexpr uchar kPageTableDef = 0x02;
constexpr uchar kPageData = 0x01;
constexpr uchar kPageUsageMap = 0x05;

// Columns per table Access allows; the null mask bit is one byte wide.
constexpr unsigned kMaxColumns = 255;
// Access keeps at most 32 indexes per table; far more than that means the
// count is garbage and libmdb's offset arithmetic would overflow.
constexpr quint32 kMaxRealIndexes = 1000;

inline quint32 u16(const uchar *p) { return quint32(p[0]) | (quint32(p[1]) << 8); }
inline quint32 u32(const uchar *p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

const uchar *pageAt(const QByteArray &file, const JetLayout &layout, quint32 page)
{
    const qint64 offset = qint64(page) * layout.pageSize;
    if (offset + layout.pageSize > file.size())
        return nullptr;
    return reinterpret_cast<const uchar *>(file.constData()) + offset;
}

quint32 pageCount(const QByteArray &file, const JetLayout &layout)
{
    return quint32(file.size() / layout.pageSize);
}

// Follows read_pg_if_n (table.c) through a table definition's page chain:
// a read that reaches the end of a page moves to the page named at offset 4,
// even when no byte is needed from it, so every page moved to must at least
// be readable; bytes may only come from table definition pages.
class TdefCursor {
public:
    TdefCursor(const QByteArray &file, const JetLayout &layout, quint32 first)
        : m_file(file), m_layout(layout), m_count(pageCount(file, layout))
    {
        m_ok = enter(first);
    }

    bool ok() const { return m_ok; }
    int pos() const { return m_pos; }

    bool seek(int pos)
    {
        m_pos = pos;
        return m_ok && pos >= 0;
    }

    // Copies len bytes (or skips them when out is null).
    bool read(uchar *out, int len)
    {
        if (!m_ok || m_pos < 0 || len < 0)
            return fail();
        const int size = m_layout.pageSize;
        while (m_pos >= size) {
            if (!advance())
                return false;
            m_pos -= size - 8;
        }
        while (m_pos + len >= size) {
            const int piece = size - m_pos;
            if (piece > 0 && !m_usable)
                return fail();
            if (out) {
                std::memcpy(out, m_page + m_pos, size_t(piece));
                out += piece;
            }
            len -= piece;
            if (!advance())
                return false;
            m_pos = 8;
        }
        if (len > 0) {
            if (!m_usable)
                return fail();
            if (out)
                std::memcpy(out, m_page + m_pos, size_t(len));
        }
        m_pos += len;
        return true;
    }

private:
    bool fail()
    {
        m_ok = false;
        return false;
    }

    bool enter(quint32 page)
    {
        if (page >= m_count)
            return fail();
        m_page = pageAt(m_file, m_layout, page);
        // A page reached twice or of another type can still be read by libmdb
        // without harm, but nothing in it is a column definition.
        m_usable = m_page[0] == kPageTableDef && !m_seen.contains(page);
        m_seen.insert(page);
        return true;
    }

    bool advance() { return enter(u32(m_page + 4)) || fail(); }

    const QByteArray &m_file;
    const JetLayout &m_layout;
    quint32 m_count;
    const uchar *m_page = nullptr;
    bool m_usable = false;
    bool m_ok = false;
    int m_pos = 0;
    QSet<quint32> m_seen;
};

// mdb_find_pg_row: the row `pg_row & 0xff` on page `pg_row >> 8`.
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

// The pages a usage map names, in the order mdb_map_find_next returns them
// for a scan that starts at page 0.
bool usageMapPages(const QByteArray &file, const JetLayout &layout, const uchar *map,
                   int mapSize, QList<quint32> *pages)
{
    const quint32 count = pageCount(file, layout);
    if (mapSize < 1)
        return false;
    if (map[0] == 0) {
        if (mapSize < 5)
            return false;
        const quint32 base = u32(map + 1);
        const quint32 bits = quint32(mapSize - 5) * 8;
        for (quint32 i = base == 0 ? 1 : 0; i < bits; ++i) {
            if (!(map[5 + i / 8] & (1u << (i % 8))))
                continue;
            const quint32 pg = base + i;
            if (pg == 0)  // libmdb reads 0 as "no more pages"
                break;
            if (pg >= count)
                return false;
            pages->append(pg);
        }
        return true;
    }
    if (map[0] == 1) {
        const quint32 bitsPerPage = quint32(layout.pageSize - 4) * 8;
        const quint32 mapPages = quint32(mapSize - 1) / 4;
        for (quint32 m = 0; m < mapPages; ++m) {
            const quint32 mapPg = u32(map + 1 + m * 4);
            if (!mapPg)
                continue;
            const uchar *bitmap = mapPg < count ? pageAt(file, layout, mapPg) : nullptr;
            if (!bitmap || bitmap[0] != kPageUsageMap)
                return false;
            for (quint32 i = m == 0 ? 1 : 0; i < bitsPerPage; ++i) {
                if (!(bitmap[4 + i / 8] & (1u << (i % 8))))
                    continue;
                const quint32 pg = m * bitsPerPage + i;
                if (pg >= count)
                    return false;
                pages->append(pg);
            }
        }
        return true;
    }
    return false;  // libmdb would fall back to a noisy brute-force scan
}

} // namespace

HeaderCheck checkHeader(const QByteArray &file, JetLayout *layout)
{
    static const char jet[] = "Standard Jet DB";
    static const char ace[] = "Standard ACE DB";
    if (file.size() < 2048)
        return HeaderCheck::TooShort;
    const auto *p = reinterpret_cast<const uchar *>(file.constData());
    if (p[0] != 0 || (std::memcmp(p + 4, jet, sizeof jet) != 0 && std::memcmp(p + 4, ace, sizeof ace) != 0))
        return HeaderCheck::NotJet;
    // Versions mdb_open accepts: 0 is Jet 3, 1 Jet 4, 2-6 the ACE formats
    // that share Jet 4's page layout.
    const uchar version = p[0x14];
    if (version > 6)
        return HeaderCheck::UnknownVersion;

    JetLayout l;
    l.jet3 = version == 0;
    if (l.jet3) {
        l.pageSize = 2048;
        l.rowCountOffset = 0x08;
        l.numRowsOffset = 12;
        l.numColsOffset = 25;
        l.numIdxsOffset = 27;
        l.numRealIdxsOffset = 31;
        l.usageMapOffset = 35;
        l.freeMapOffset = 39;
        l.colsStartOffset = 43;
        l.realIdxEntrySize = 8;
        l.colEntrySize = 18;
    } else {
        l.pageSize = 4096;
        l.rowCountOffset = 0x0c;
        l.numRowsOffset = 16;
        l.numColsOffset = 45;
        l.numIdxsOffset = 47;
        l.numRealIdxsOffset = 51;
        l.usageMapOffset = 55;
        l.freeMapOffset = 59;
        l.colsStartOffset = 63;
        l.realIdxEntrySize = 12;
        l.colEntrySize = 25;
    }
    // Page 2 holds the system catalog's definition; a partial page means the
    // copy stopped short.
    if (file.size() % l.pageSize != 0 || file.size() < 3 * l.pageSize)
        return HeaderCheck::Truncated;
    *layout = l;
    return HeaderCheck::Ok;
}

std::optional<TableCheck> checkTable(const QByteArray &file, const JetLayout &layout,
                                     quint32 tdefPage)
{
    if (tdefPage == 0 || tdefPage >= pageCount(file, layout))
        return std::nullopt;
    const uchar *tdef = pageAt(file, layout, tdefPage);
    if (tdef[0] != kPageTableDef)
        return std::nullopt;

    TableCheck t;
    t.tdefPage = tdefPage;
    t.numCols = u16(tdef + layout.numColsOffset);
    t.numVarCols = u16(tdef + layout.numColsOffset - 2);
    const quint32 realIdxs = u32(tdef + layout.numRealIdxsOffset);
    if (t.numCols > kMaxColumns || realIdxs > kMaxRealIndexes)
        return std::nullopt;

    // Usage map and free-space map: mdb_read_table copies both rows.
    const uchar *mapPage = nullptr;
    RowSlot mapSlot;
    if (!findPageRow(file, layout, u32(tdef + layout.usageMapOffset), &mapPage, &mapSlot))
        return std::nullopt;
    const uchar *freePage = nullptr;
    RowSlot freeSlot;
    if (!findPageRow(file, layout, u32(tdef + layout.freeMapOffset), &freePage, &freeSlot))
        return std::nullopt;
    if (!usageMapPages(file, layout, mapPage + mapSlot.start, mapSlot.size, &t.dataPages))
        return std::nullopt;

    // Column entries then names, exactly as mdb_read_columns walks them.
    TdefCursor cur(file, layout, tdefPage);
    if (!cur.ok() || !cur.seek(layout.colsStartOffset + int(realIdxs) * layout.realIdxEntrySize))
        return std::nullopt;
    const int colNumOffset = layout.jet3 ? 1 : 5;
    const int varOffset = layout.jet3 ? 3 : 7;
    const int flagsOffset = layout.jet3 ? 13 : 15;
    const int fixedOffset = layout.jet3 ? 14 : 21;
    const int sizeOffset = layout.jet3 ? 16 : 23;
    std::vector<uchar> entry(size_t(layout.colEntrySize));
    for (unsigned i = 0; i < t.numCols; ++i) {
        if (!cur.read(entry.data(), layout.colEntrySize))
            return std::nullopt;
        RawColumn c;
        c.type = entry[0];
        c.colNum = entry[size_t(colNumOffset)];
        c.varColNum = int(u16(&entry[size_t(varOffset)]));
        c.fixed = entry[size_t(flagsOffset)] & 0x01;
        c.fixedOffset = int(u16(&entry[size_t(fixedOffset)]));
        c.size = c.type == 0x01 ? 0 : int(u16(&entry[size_t(sizeOffset)]));
        t.columns.append(c);
    }
    for (unsigned i = 0; i < t.numCols; ++i) {
        uchar len[2] = {0, 0};
        if (!cur.read(len, layout.jet3 ? 1 : 2))
            return std::nullopt;
        const int nameSize = layout.jet3 ? len[0] : int(u16(len));
        QByteArray name(nameSize, Qt::Uninitialized);
        if (!cur.read(reinterpret_cast<uchar *>(name.data()), nameSize))
            return std::nullopt;
        t.columns[int(i)].name = name;
    }
    return t;
}

int dataPageRowCount(const uchar *page, const JetLayout &layout)
{
    const int rows = int(u16(page + layout.rowCountOffset));
    if (layout.rowCountOffset + 2 + rows * 2 > layout.pageSize)
        return -1;
    return rows;
}

bool rowSlot(const uchar *page, const JetLayout &layout, int row, RowSlot *slot)
{
    const int rco = layout.rowCountOffset;
    if (row < 0 || row > 1000 || rco + 2 + row * 2 + 2 > layout.pageSize)
        return false;
    const int raw = int(u16(page + rco + 2 + row * 2));
    const int next = row == 0 ? layout.pageSize : int(u16(page + rco + row * 2)) & kOffsetMask;
    const int start = raw & kOffsetMask;
    if (start >= layout.pageSize || start > next || next > layout.pageSize)
        return false;
    // The row must lie past the row table, or it overlaps the page header.
    if (start < rco + 2)
        return false;
    slot->start = start;
    slot->size = next - start;
    slot->deleted = raw & 0x4000;
    slot->overflow = raw & 0x8000;
    return true;
}

bool crackRow(const uchar *page, const JetLayout &layout, int rowStart, int rowSize,
              const CrackColumn *columns, int numColumns, unsigned numVarCols, FieldPos *out,
              std::vector<unsigned> &offsets)
{
    const int countSize = layout.jet3 ? 1 : 2;
    if (rowStart < 0 || rowSize < countSize + 1 || rowStart + rowSize > layout.pageSize)
        return false;
    const int rowEnd = rowStart + rowSize - 1;
    const unsigned rowCols = layout.jet3 ? page[rowStart] : u16(page + rowStart);
    const int bitmask = int((rowCols + 7) / 8);
    // libmdb's own test (against the page offset, not the row): it prints
    // and gives up when this fails.
    if (bitmask + (layout.jet3 ? 0 : 1) >= rowEnd)
        return false;
    const int nullmask = rowEnd - bitmask + 1;
    if (nullmask < rowStart + countSize)
        return false;

    unsigned rowVarCols = 0;
    if (numVarCols > 0) {
        if (layout.jet3) {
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
            rowVarCols = u16(page + countPos);
            if (unsigned(bitmask) + 3 + rowVarCols * 2 + 2 > unsigned(rowEnd))
                return false;
            const int lowest = rowEnd - bitmask - 3 - int(rowVarCols) * 2;
            if (lowest < rowStart + countSize)
                return false;
            offsets.resize(rowVarCols + 1);
            for (unsigned i = 0; i <= rowVarCols; ++i)
                offsets[i] = u16(page + rowEnd - bitmask - 3 - int(i) * 2);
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

bool jet4TextEquals(const uchar *data, int size, const char16_t *key, int keyLength)
{
    int k = 0;
    if (size >= 2 && data[0] == 0xff && data[1] == 0xfe) {
        const uchar *p = data + 2;
        int left = size - 2;
        bool compressed = true;
        while (left > 0) {
            char16_t unit;
            if (*p == 0) {
                compressed = !compressed;
                ++p;
                --left;
                continue;
            }
            if (compressed) {
                unit = *p;
                ++p;
                --left;
            } else if (left >= 2) {
                unit = char16_t(p[0] | (p[1] << 8));
                p += 2;
                left -= 2;
            } else {
                break;
            }
            if (k >= keyLength || key[k] != unit)
                return false;
            ++k;
        }
        return k == keyLength;
    }
    if (size / 2 != keyLength)
        return false;
    for (; k < keyLength; ++k) {
        if (char16_t(data[2 * k] | (data[2 * k + 1] << 8)) != key[k])
            return false;
    }
    return true;
}

} // namespace region::jetguard
