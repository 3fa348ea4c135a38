#include "region/lookup/longvalue.h"

#include "region/lookup/rowslots.h"

#include <cstring>

namespace region::jetguard {

namespace {

constexpr int kHeaderSize = 12;
constexpr quint32 kKindMask = 0xc0000000u;
constexpr quint32 kInRow = 0x80000000u;
constexpr quint32 kOneRow = 0x40000000u;
constexpr quint32 kChain = 0x00000000u;
// A region name is a few dozen characters; a memo far beyond this is not one
// and is not worth assembling.
constexpr quint32 kMaxLength = 1u << 20;
constexpr char kLongValueMark[4] = {'L', 'V', 'A', 'L'};

// The row a long-value pointer names, on a long-value page.
bool longValueRow(const QByteArray &file, const JetLayout &layout, quint32 pgRow, const uchar **row,
                  int *size)
{
    const uchar *page = nullptr;
    RowSlot slot;
    if (!findPageRow(file, layout, pgRow, &page, &slot))
        return false;
    if (page[0] != jet::page::data || std::memcmp(page + 4, kLongValueMark, 4) != 0)
        return false;
    *row = page + slot.start;
    *size = slot.size;
    return true;
}

} // namespace

std::optional<QByteArray> readLongValue(const QByteArray &file, const JetLayout &layout,
                                        const uchar *field, int size)
{
    if (size < kHeaderSize)
        return std::nullopt;
    const quint32 word = jet::get32(field);
    const quint32 length = word & ~kKindMask;
    if (length > kMaxLength)
        return std::nullopt;
    switch (word & kKindMask) {
    case kInRow:
        if (length > quint32(size - kHeaderSize))
            return std::nullopt;
        return QByteArray(reinterpret_cast<const char *>(field + kHeaderSize), qsizetype(length));
    case kOneRow: {
        const uchar *row = nullptr;
        int rowSize = 0;
        if (size != kHeaderSize || !longValueRow(file, layout, jet::get32(field + 4), &row, &rowSize)
            || quint32(rowSize) < length)
            return std::nullopt;
        return QByteArray(reinterpret_cast<const char *>(row), qsizetype(length));
    }
    case kChain: {
        if (size != kHeaderSize)
            return std::nullopt;
        QByteArray value;
        quint32 next = jet::get32(field + 4);
        // Every row adds at least one byte and the value never outgrows its
        // length, so a chain that loops ends here too.
        while (quint32(value.size()) < length) {
            const uchar *row = nullptr;
            int rowSize = 0;
            if (!next || !longValueRow(file, layout, next, &row, &rowSize) || rowSize <= 4)
                return std::nullopt;
            const qsizetype piece = qMin(qsizetype(rowSize - 4), qsizetype(length) - value.size());
            value.append(reinterpret_cast<const char *>(row + 4), piece);
            next = jet::get32(row);
        }
        return value;
    }
    default:
        return std::nullopt;
    }
}

} // namespace region::jetguard
