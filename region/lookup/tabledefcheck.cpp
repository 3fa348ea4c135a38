#include "region/lookup/tabledefcheck.h"

#include "region/lookup/rowslots.h"
#include "region/lookup/usagemap.h"

#include <QSet>

#include <cstring>
#include <vector>

namespace region::jetguard {

namespace {

// Columns per table Access allows; the null mask bit is one byte wide.
constexpr unsigned kMaxColumns = 255;
// Access keeps at most 32 indexes per table; far more than that means the
// count is garbage and libmdb's offset arithmetic would overflow.
constexpr quint32 kMaxRealIndexes = 1000;
constexpr int kNextPageOffset = 4;  // a TDEF page names the next of its chain here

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
        m_usable = m_page[0] == jet::page::tableDef && !m_seen.contains(page);
        m_seen.insert(page);
        return true;
    }

    bool advance() { return enter(jet::get32(m_page + kNextPageOffset)) || fail(); }

    const QByteArray &m_file;
    const JetLayout &m_layout;
    quint32 m_count;
    const uchar *m_page = nullptr;
    bool m_usable = false;
    bool m_ok = false;
    int m_pos = 0;
    QSet<quint32> m_seen;
};

} // namespace

std::optional<TableCheck> checkTable(const QByteArray &file, const JetLayout &layout, quint32 tdefPage)
{
    if (tdefPage == 0 || tdefPage >= pageCount(file, layout))
        return std::nullopt;
    const uchar *tdef = pageAt(file, layout, tdefPage);
    if (tdef[0] != jet::page::tableDef)
        return std::nullopt;

    TableCheck t;
    t.tdefPage = tdefPage;
    t.numCols = jet::get16(tdef + layout.tdefNumColumns);
    t.numVarCols = jet::get16(tdef + layout.tdefNumVarColumns);
    const quint32 realIdxs = jet::get32(tdef + layout.tdefNumRealIndexes);
    if (t.numCols > kMaxColumns || realIdxs > kMaxRealIndexes)
        return std::nullopt;

    // Usage map and free-space map: mdb_read_table copies both rows.
    const uchar *mapPage = nullptr;
    RowSlot mapSlot;
    if (!findPageRow(file, layout, jet::get32(tdef + layout.tdefUsageMap), &mapPage, &mapSlot))
        return std::nullopt;
    const uchar *freePage = nullptr;
    RowSlot freeSlot;
    if (!findPageRow(file, layout, jet::get32(tdef + layout.tdefFreeMap), &freePage, &freeSlot))
        return std::nullopt;
    if (!usageMapPages(file, layout, mapPage + mapSlot.start, mapSlot.size, &t.dataPages))
        return std::nullopt;

    // Column entries then names, exactly as mdb_read_columns walks them.
    TdefCursor cur(file, layout, tdefPage);
    if (!cur.ok() || !cur.seek(layout.tdefEntries + int(realIdxs) * layout.realIndexEntrySize))
        return std::nullopt;
    std::vector<uchar> entry(size_t(layout.columnEntrySize));
    for (unsigned i = 0; i < t.numCols; ++i) {
        if (!cur.read(entry.data(), layout.columnEntrySize))
            return std::nullopt;
        RawColumn c;
        c.type = entry[0];
        c.colNum = entry[size_t(layout.colNumber)];
        c.varColNum = int(jet::get16(&entry[size_t(layout.colVarNumber)]));
        c.fixed = entry[size_t(layout.colFlags)] & 0x01;
        c.fixedOffset = int(jet::get16(&entry[size_t(layout.colFixedOffset)]));
        c.size = c.type == jet::type::boolean ? 0 : int(jet::get16(&entry[size_t(layout.colSize)]));
        t.columns.append(c);
    }
    for (unsigned i = 0; i < t.numCols; ++i) {
        uchar len[2] = {0, 0};
        if (!cur.read(len, layout.nameLengthSize))
            return std::nullopt;
        const int nameSize = layout.nameLengthSize == 1 ? len[0] : int(jet::get16(len));
        QByteArray name(nameSize, Qt::Uninitialized);
        if (!cur.read(reinterpret_cast<uchar *>(name.data()), nameSize))
            return std::nullopt;
        t.columns[int(i)].name = name;
    }
    return t;
}

} // namespace region::jetguard
