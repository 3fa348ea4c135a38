#include "tests/lookup/accessedits.h"

#include <QtEndian>

namespace accessedits {

namespace {

// Jet 4 offsets (format documentation: mdbtools HACKING.md).
constexpr uchar kDataPage = 0x01, kTdefPage = 0x02, kMapPage = 0x05;
constexpr int kOwner = 4, kRowCount = 12, kFreeSpace = 2;
constexpr int kTdefRows = 16, kTdefNumCols = 45, kTdefRealIdx = 51, kTdefUsageMap = 55, kTdefEntries = 63;
constexpr int kRealIdxSize = 12, kColEntrySize = 25;
constexpr quint16 kOffsetMask = 0x1fff, kDeleted = 0x8000, kLookup = 0x4000;
constexpr int kInlineMapBytes = 64;  // the bitmap Access gives an inline map
constexpr int kMaxRows = 255;        // one byte of a row pointer

quint16 get16(const uchar *p) { return qFromLittleEndian<quint16>(p); }
quint32 get32(const uchar *p) { return qFromLittleEndian<quint32>(p); }
void set16(uchar *p, quint16 v) { qToLittleEndian<quint16>(v, p); }
void set32(uchar *p, quint32 v) { qToLittleEndian<quint32>(v, p); }
QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    set16(reinterpret_cast<uchar *>(b.data()), v);
    return b;
}
QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    set32(reinterpret_cast<uchar *>(b.data()), v);
    return b;
}

QString columnName(const QByteArray &ucs2Bytes)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(ucs2Bytes.constData()), ucs2Bytes.size() / 2);
}

} // namespace

QByteArray ucs2(const QString &text)
{
    QByteArray out;
    for (QChar c : text)
        out.append(le16(c.unicode()));
    return out;
}

AccessFile::AccessFile(const QByteArray &writerOutput) : m_file(writerOutput)
{
    if (m_file.size() < 3 * kPage || m_file.size() % kPage || uchar(m_file[0x14]) != 1) {
        fail(QStringLiteral("not a Jet 4 file"));
        return;
    }
    Q_UNUSED(m_codeBit);
    Q_UNUSED(m_nameBit);
    // city's definition: the definition page whose columns are code and name.
    for (quint32 pg = 3; pg < pageCount() && !m_tdef; ++pg) {
        const uchar *p = page(pg);
        if (p[0] != kTdefPage || get16(p + kTdefNumCols) != 2)
            continue;
        const int entries = kTdefEntries + int(get32(p + kTdefRealIdx)) * kRealIdxSize;
        if (entries + 2 * kColEntrySize > kPage)
            continue;
        int at = entries + 2 * kColEntrySize;
        for (int c = 0; c < 2; ++c) {
            const uchar *e = p + entries + c * kColEntrySize;
            const int len = get16(p + at);
            const QString name = columnName(QByteArray(reinterpret_cast<const char *>(p + at + 2), len));
            at += 2 + len;
            if (e[15] & 0x01)
                break;  // a fixed column: not city's
            if (name == u"code") {
                m_codeVar = get16(e + 7);
                m_codeBit = e[5];
            } else if (name == u"name") {
                m_nameVar = get16(e + 7);
                m_nameBit = e[5];
                m_nameEntry = entries + c * kColEntrySize;
            }
        }
        if (m_codeVar >= 0 && m_nameVar >= 0)
            m_tdef = pg;
        else
            m_codeVar = m_nameVar = -1;
    }
    if (!m_tdef) {
        fail(QStringLiteral("no table city with text columns code and name"));
        return;
    }
    // Each row must come back byte for byte through this editor's row model.
    for (quint32 pg : dataPages()) {
        for (const Slot &s : pageSlots(pg)) {
            const std::optional<Row> row = parseRow(s.bytes);
            if (!row || buildRow(*row) != s.bytes) {
                fail(QStringLiteral("row on page %1 not in the expected form").arg(pg));
                return;
            }
        }
    }
    m_ok = true;
}

bool AccessFile::fail(const QString &why)
{
    m_error = why;
    return false;
}

QList<quint32> AccessFile::dataPages() const
{
    QList<quint32> pages;
    for (quint32 pg = 3; pg < pageCount(); ++pg) {
        if (page(pg)[0] == kDataPage && get32(page(pg) + kOwner) == m_tdef)
            pages.append(pg);
    }
    return pages;
}

QList<AccessFile::Slot> AccessFile::pageSlots(quint32 pg) const
{
    const uchar *p = page(pg);
    QList<Slot> out;
    const int n = get16(p + kRowCount);
    int end = kPage;
    for (int i = 0; i < n; ++i) {
        const quint16 raw = get16(p + kRowCount + 2 + 2 * i);
        const int start = raw & kOffsetMask;
        out.append({QByteArray(reinterpret_cast<const char *>(p + start), end - start), quint16(raw & ~kOffsetMask)});
        end = start;
    }
    return out;
}

bool AccessFile::writeSlots(quint32 pg, const QList<Slot> &rows)
{
    const int table = kRowCount + 2 + 2 * int(rows.size());
    int total = 0;
    for (const Slot &s : rows)
        total += int(s.bytes.size());
    if (rows.size() > kMaxRows || table + total > kPage)
        return false;
    uchar *p = page(pg);
    std::fill(p + kRowCount, p + kPage, uchar(0));
    set16(p + kRowCount, quint16(rows.size()));
    int end = kPage;
    for (int i = 0; i < rows.size(); ++i) {
        end -= int(rows[i].bytes.size());
        std::copy(rows[i].bytes.cbegin(), rows[i].bytes.cend(), p + end);
        set16(p + kRowCount + 2 + 2 * i, quint16(end | rows[i].flags));
    }
    set16(p + kFreeSpace, quint16(end - table));
    return true;
}

// Jackcess's rule for the free-page map, in which a set bit is a free page:
// a page within the map's reach has its bit cleared. For a page past it, the
// map's start first moves up (to a multiple of 8) to the page less half the
// map's reach, or to the page itself when no bit is set; the bits still in
// reach are kept and the pages newly in reach count as free. A map that still
// does not reach the page is moved to the same start again and again without
// end by Jackcess: here the edit fails instead. A page below the map's reach
// stays as it is while the map marks some page free. (Writer output has an
// inline map; one of map pages, type 1, is not handled here.)
bool AccessFile::takeFromFreePageMap(quint32 pg)
{
    uchar *p = page(1);
    const quint16 entry = get16(p + kRowCount + 2);
    const int start = entry & kOffsetMask;
    if (p[0] != kDataPage || get16(p + kRowCount) < 1 || (entry & (kDeleted | kLookup)) || start < kRowCount + 4
        || kPage - start < 6)
        return fail(QStringLiteral("page 1 holds no free-page map"));
    uchar *map = p + start;  // row 0 runs to the end of the page
    const int size = kPage - start;
    if (map[0] != 0)
        return fail(QStringLiteral("page 1 row 0 is not an inline free-page map"));

    const quint32 reach = quint32(size - 5) * 8;
    quint32 first = get32(map + 1);
    auto isFree = [&](quint32 q) {
        return q >= first && q - first < reach && (map[5 + (q - first) / 8] >> ((q - first) % 8)) & 1;
    };
    std::optional<quint32> lowFree, highFree;
    for (quint32 i = 0; i < reach; ++i) {
        if (isFree(first + i)) {
            lowFree = lowFree.value_or(first + i);
            highFree = first + i;
        }
    }
    const bool inReach = pg >= first && pg - first < reach;
    if (!inReach && (!lowFree || pg > *highFree)) {
        const quint32 oldEnd = first + reach;
        const quint32 moved = (lowFree ? (pg > reach / 2 ? pg - reach / 2 : 0) : pg) / 8 * 8;
        QByteArray bitmap(int(reach / 8), '\0');
        for (quint32 i = 0; i < reach; ++i) {
            const quint32 q = moved + i;
            if (!lowFree || q >= oldEnd || isFree(q))
                bitmap[int(i / 8)] = char(uchar(bitmap[int(i / 8)]) | (1u << (i % 8)));
        }
        set32(map + 1, moved);
        std::copy(bitmap.cbegin(), bitmap.cend(), map + 5);
        first = moved;
        if (pg < first || pg - first >= reach)
            return fail(QStringLiteral("the free-page map (%1 pages from page %2) cannot be moved to reach new page %3")
                            .arg(reach)
                            .arg(first)
                            .arg(pg));
    } else if (!inReach) {
        return true;
    }
    map[5 + (pg - first) / 8] &= uchar(~(1u << ((pg - first) % 8)));
    return true;
}

quint32 AccessFile::allocatePage()
{
    const quint32 pg = pageCount();
    if (!takeFromFreePageMap(pg))
        return 0;
    m_file.append(QByteArray(kPage, '\0'));
    return pg;
}

quint32 AccessFile::newPage(bool longValues)
{
    const quint32 pg = allocatePage();
    if (!pg)
        return 0;
    uchar *p = page(pg);
    p[0] = kDataPage;
    p[1] = 0x01;
    if (longValues)
        std::copy_n("LVAL", 4, p + kOwner);
    else
        set32(p + kOwner, m_tdef);
    set16(p + kFreeSpace, quint16(kPage - kRowCount - 2));
    return pg;
}

bool AccessFile::addToUsageMap(quint32 pg, MapKind map)
{
    const quint32 pointer = get32(page(m_tdef) + kTdefUsageMap);
    const quint32 mapPg = pointer >> 8;
    const int mapRow = int(pointer & 0xff);
    QList<Slot> rows = pageSlots(mapPg);
    if (mapRow >= rows.size())
        return fail(QStringLiteral("usage map pointer"));
    QByteArray &m = rows[mapRow].bytes;
    auto *mp = reinterpret_cast<uchar *>(m.data());
    if (m.size() >= 5 && mp[0] == 0) {
        const quint32 start = get32(mp + 1);
        const quint32 bits = quint32(m.size() - 5) * 8;
        // Pages asked for: the table has grown past what Access keeps inline.
        if (map == MapKind::Inline && pg >= start && pg - start < bits) {
            mp[5 + (pg - start) / 8] |= uchar(1u << ((pg - start) % 8));
            return writeSlots(mapPg, rows);
        }
        if (map == MapKind::Inline) {
            // Access's inline maps span 64 bytes of bitmap from their start.
            if (pg < start || pg - start >= quint32(kInlineMapBytes) * 8 || m.size() > 5 + kInlineMapBytes)
                return fail(QStringLiteral("page beyond an inline usage map"));
            m.append(QByteArray(5 + kInlineMapBytes - int(m.size()), '\0'));
            mp = reinterpret_cast<uchar *>(m.data());
            mp[5 + (pg - start) / 8] |= uchar(1u << ((pg - start) % 8));
            return writeSlots(mapPg, rows) || fail(QStringLiteral("no room to grow the usage map"));
        }
        // To a map on its own page: a bitmap of every page from page 0.
        QByteArray bitmap(kPage, '\0');
        bitmap[0] = char(kMapPage);
        bitmap[1] = char(0x01);
        auto setBit = [&bitmap](quint32 page) {
            bitmap[4 + page / 8] = char(uchar(bitmap[4 + page / 8]) | (1u << (page % 8)));
        };
        for (quint32 i = 0; i < bits; ++i) {
            if (mp[5 + i / 8] & (1u << (i % 8)))
                setBit(start + i);
        }
        setBit(pg);
        const quint32 bitmapPg = allocatePage();
        if (!bitmapPg)
            return false;
        m_file.replace(qsizetype(bitmapPg) * kPage, kPage, bitmap);
        QByteArray reference(1, char(0x01));
        reference.append(le32(bitmapPg));
        reference.append(QByteArray(qMax<qsizetype>(0, m.size() - 5), '\0'));
        // Read the page again: the free-page map may share it.
        rows = pageSlots(mapPg);
        rows[mapRow].bytes = reference;
        return writeSlots(mapPg, rows) || fail(QStringLiteral("no room for the usage map row"));
    }
    if (m.size() >= 5 && mp[0] == 1) {
        const quint32 bitsPerPage = quint32(kPage - 4) * 8;
        const quint32 entry = pg / bitsPerPage;
        if (1 + 4 * (entry + 1) > quint32(m.size()) || !get32(mp + 1 + 4 * entry))
            return fail(QStringLiteral("page beyond the usage map pages"));
        uchar *bitmap = page(get32(mp + 1 + 4 * entry));
        const quint32 bit = pg % bitsPerPage;
        bitmap[4 + bit / 8] |= uchar(1u << (bit % 8));
        return true;
    }
    return fail(QStringLiteral("unknown usage map type"));
}

MapKind AccessFile::usageMapKind() const
{
    const quint32 pointer = get32(page(m_tdef) + kTdefUsageMap);
    const QList<Slot> rows = pageSlots(pointer >> 8);
    const int row = int(pointer & 0xff);
    return row < rows.size() && rows[row].bytes.startsWith('\x01') ? MapKind::Pages : MapKind::Inline;
}

bool AccessFile::findLive(const QString &code, quint32 *pg, int *slot) const
{
    const QByteArray key = ucs2(code);
    for (quint32 p : dataPages()) {
        const QList<Slot> rows = pageSlots(p);
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i].flags)
                continue;
            const std::optional<Row> row = parseRow(rows[i].bytes);
            if (!row || !row->var.value(m_codeVar))
                continue;
            // The writer may store a code compressed (0xFF 0xFE, one byte a character).
            const QByteArray stored = *row->var[m_codeVar];
            const bool compressed = stored.startsWith("\xff\xfe");
            if ((compressed && stored.mid(2) == code.toLatin1()) || (!compressed && stored == key)) {
                *pg = p;
                *slot = i;
                return true;
            }
        }
    }
    return false;
}

std::optional<quint32> AccessFile::rowOf(const QString &code) const
{
    quint32 pg = 0;
    int slot = 0;
    if (!findLive(code, &pg, &slot))
        return std::nullopt;
    return pg << 8 | quint32(slot);
}

std::optional<AccessFile::Row> AccessFile::parseRow(const QByteArray &bytes)
{
    const auto *b = reinterpret_cast<const uchar *>(bytes.constData());
    const int n = int(bytes.size());
    if (n < 4)
        return std::nullopt;
    Row row;
    row.numCols = get16(b);
    const int mask = (row.numCols + 7) / 8;
    if (n < 2 + mask + 2)
        return std::nullopt;
    const int varCount = get16(b + n - mask - 2);
    if (n < 2 + mask + 2 + 2 * (varCount + 1))
        return std::nullopt;
    QList<int> offsets;
    for (int i = 0; i <= varCount; ++i)
        offsets.append(get16(b + n - mask - 4 - 2 * i));
    for (int i = 0; i < varCount; ++i) {
        if (offsets[i] > offsets[i + 1] || offsets[i + 1] > n)
            return std::nullopt;
        row.var.append(bytes.mid(offsets[i], offsets[i + 1] - offsets[i]));
    }
    // NULL by the null mask, kept as the bit's column number says: the two
    // columns are numbered 0 and 1 like their var slots in writer output.
    for (int i = 0; i < varCount && i < row.numCols; ++i) {
        if (!(b[n - mask + i / 8] & (1u << (i % 8))))
            row.var[i] = std::nullopt;
    }
    return row;
}

QByteArray AccessFile::buildRow(const Row &row) const
{
    QByteArray out = le16(quint16(row.numCols));
    QList<int> offsets;
    for (const std::optional<QByteArray> &v : row.var) {
        offsets.append(int(out.size()));
        if (v)
            out.append(*v);
    }
    out.append(le16(quint16(out.size())));  // end of the variable data
    for (qsizetype i = offsets.size() - 1; i >= 0; --i)
        out.append(le16(quint16(offsets[i])));
    out.append(le16(quint16(row.var.size())));
    QByteArray mask((row.numCols + 7) / 8, '\0');
    for (int i = 0; i < row.var.size() && i < row.numCols; ++i) {
        if (row.var[i])
            mask[i / 8] = char(uchar(mask[i / 8]) | (1u << (i % 8)));
    }
    out.append(mask);
    return out;
}

void AccessFile::addRowCount(int delta)
{
    uchar *count = page(m_tdef) + kTdefRows;
    set32(count, quint32(int(get32(count)) + delta));
}

std::optional<Placement> AccessFile::rename(const QString &code, const QString &name)
{
    quint32 pg = 0;
    int s = 0;
    if (!m_ok || !findLive(code, &pg, &s)) {
        fail(QStringLiteral("no row %1").arg(code));
        return std::nullopt;
    }
    QList<Slot> rows = pageSlots(pg);
    std::optional<Row> row = parseRow(rows[s].bytes);
    row->var[m_nameVar] = ucs2(name);
    const QByteArray grown = buildRow(*row);
    const QByteArray old = rows[s].bytes;
    rows[s].bytes = grown;
    if (writeSlots(pg, rows))
        return Placement::InPlace;

    // Out of room: the row moves to the table's last page if it has room,
    // else to a new page, flagged deleted there; its slot here keeps a
    // pointer (row number, 3-byte page) and its old length.
    const QList<quint32> pages = dataPages();
    quint32 target = pages.last();
    QList<Slot> targetRows = target == pg ? QList<Slot>() : pageSlots(target);
    targetRows.append({grown, kDeleted});
    if (target == pg || !writeSlots(target, targetRows)) {
        target = newPage(false);
        if (!target || (!addToUsageMap(target, MapKind::Inline) && !addToUsageMap(target, MapKind::Pages)))
            return std::nullopt;
        targetRows = {{grown, kDeleted}};
        writeSlots(target, targetRows);
    }
    QByteArray pointer(1, char(targetRows.size() - 1));
    pointer.append(le32(target).left(3));
    pointer.append(QByteArray(qMax<qsizetype>(0, old.size() - 4), '\0'));
    rows[s] = {pointer, kLookup};
    if (!writeSlots(pg, rows)) {
        fail(QStringLiteral("pointer does not fit"));
        return std::nullopt;
    }
    return Placement::Moved;
}

bool AccessFile::remove(const QString &code)
{
    quint32 pg = 0;
    int s = 0;
    if (!m_ok || !findLive(code, &pg, &s))
        return fail(QStringLiteral("no row %1").arg(code));
    uchar *entry = page(pg) + kRowCount + 2 + 2 * s;
    set16(entry, quint16(get16(entry) | kDeleted | kLookup));
    addRowCount(-1);
    return true;
}

bool AccessFile::append(const QList<CityRow> &rows, MapKind map)
{
    if (!m_ok)
        return false;
    for (const CityRow &r : rows) {
        Row row;
        row.numCols = 2;
        row.var.resize(2);
        row.var[m_codeVar] = ucs2(r.code);
        if (r.name)
            row.var[m_nameVar] = ucs2(*r.name);
        const QByteArray bytes = buildRow(row);
        const quint32 last = dataPages().last();
        QList<Slot> lastRows = pageSlots(last);
        lastRows.append({bytes, 0});
        if (!writeSlots(last, lastRows)) {
            const quint32 pg = newPage(false);
            if (!pg || !addToUsageMap(pg, map) || !writeSlots(pg, {{bytes, 0}}))
                return fail(m_error.isEmpty() ? QStringLiteral("row does not fit a page") : m_error);
        }
        addRowCount(1);
    }
    return true;
}

bool AccessFile::nameToMemo(MemoStorage storage)
{
    if (!m_ok)
        return false;
    QList<Row> rows;
    const QList<quint32> pages = dataPages();
    for (quint32 pg : pages) {
        for (const Slot &s : pageSlots(pg)) {
            if (s.flags)
                return fail(QStringLiteral("moved or deleted rows"));
            rows.append(*parseRow(s.bytes));
        }
    }
    // Long-value rows go on pages of their own; a chain's two halves on two
    // different pages, as values longer than a page are stored.
    quint32 lvalPage[2] = {0, 0};
    auto placeLongValue = [&](int which, const QByteArray &bytes) -> std::optional<quint32> {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (lvalPage[which]) {
                QList<Slot> lv = pageSlots(lvalPage[which]);
                lv.append({bytes, 0});
                if (writeSlots(lvalPage[which], lv))
                    return lvalPage[which] << 8 | quint32(lv.size() - 1);
            }
            lvalPage[which] = newPage(true);
            if (!lvalPage[which] || (!addToUsageMap(lvalPage[which], MapKind::Inline)
                                     && !addToUsageMap(lvalPage[which], MapKind::Pages)))
                return std::nullopt;
        }
        return std::nullopt;
    };
    for (Row &row : rows) {
        if (!row.var[m_nameVar])
            continue;
        const QByteArray value = *row.var[m_nameVar];
        const quint32 length = quint32(value.size());
        QByteArray field;
        switch (storage) {
        case MemoStorage::InRow:
            field = le32(length | 0x80000000u) + le32(0) + le32(0) + value;
            break;
        case MemoStorage::OneRow: {
            const std::optional<quint32> at = placeLongValue(0, value);
            if (!at)
                return fail(QStringLiteral("long value does not fit"));
            field = le32(length | 0x40000000u) + le32(*at) + le32(0);
            break;
        }
        case MemoStorage::Chain: {
            const qsizetype half = value.size() / 2;
            const std::optional<quint32> second = placeLongValue(1, le32(0) + value.mid(half));
            const std::optional<quint32> first = second ? placeLongValue(0, le32(*second) + value.left(half)) : std::nullopt;
            if (!first)
                return fail(QStringLiteral("long value does not fit"));
            field = le32(length) + le32(*first) + le32(0);
            break;
        }
        }
        row.var[m_nameVar] = field;
    }
    page(m_tdef)[m_nameEntry] = 0x0c;  // memo
    set16(page(m_tdef) + m_nameEntry + 23, 0);

    // The rows, rewritten in their order over the table's pages.
    QList<quint32> targets = pages;
    qsizetype next = 0;
    QList<Slot> current;
    for (const Row &row : rows) {
        const Slot slot{buildRow(row), 0};
        QList<Slot> tryRows = current;
        tryRows.append(slot);
        if (next < targets.size() && writeSlots(targets[next], tryRows)) {
            current = tryRows;
            continue;
        }
        ++next;
        if (next >= targets.size()) {
            const quint32 pg = newPage(false);
            if (!pg || (!addToUsageMap(pg, MapKind::Inline) && !addToUsageMap(pg, MapKind::Pages)))
                return false;
            targets.append(pg);
        }
        current = {slot};
        if (!writeSlots(targets[next], current))
            return fail(QStringLiteral("row does not fit a page"));
    }
    for (qsizetype i = next + 1; i < targets.size(); ++i)
        writeSlots(targets[i], {});
    return true;
}

} // namespace accessedits
