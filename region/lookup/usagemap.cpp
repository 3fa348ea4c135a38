#include "region/lookup/usagemap.h"

namespace region::jetguard {

namespace {
constexpr uchar kInlineMap = 0;
constexpr uchar kPageMap = 1;
constexpr int kMapPageHeader = 4;  // page type, 0x01, two unused bytes
} // namespace

bool usageMapPages(const QByteArray &file, const JetLayout &layout, const uchar *map, int mapSize,
                   QList<quint32> *pages)
{
    const quint32 count = pageCount(file, layout);
    if (mapSize < 1)
        return false;
    if (map[0] == kInlineMap) {
        if (mapSize < 5)
            return false;
        const quint32 base = jet::get32(map + 1);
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
    if (map[0] == kPageMap) {
        const quint32 bitsPerPage = quint32(layout.pageSize - kMapPageHeader) * 8;
        const quint32 mapPages = quint32(mapSize - 1) / 4;
        for (quint32 m = 0; m < mapPages; ++m) {
            const quint32 mapPg = jet::get32(map + 1 + m * 4);
            if (!mapPg)
                continue;
            const uchar *bitmap = mapPg < count ? pageAt(file, layout, mapPg) : nullptr;
            if (!bitmap || bitmap[0] != jet::page::usageMap)
                return false;
            for (quint32 i = m == 0 ? 1 : 0; i < bitsPerPage; ++i) {
                if (!(bitmap[kMapPageHeader + i / 8] & (1u << (i % 8))))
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

} // namespace region::jetguard
