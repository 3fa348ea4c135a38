#include "listcheck/input/nonasciiscan.h"

#include <QFile>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace listcheck {
namespace {

// Mapped a piece at a time, so a file of gigabytes takes no more address
// space than this.
constexpr qint64 kMapBytes = qint64(64) << 20;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

} // namespace

std::size_t findNonAscii(const char *data, std::size_t size)
{
    std::size_t i = 0;
    // Four words at a time, their high bits or-ed: one test a 32 bytes.
    for (; i + 32 <= size; i += 32) {
        std::uint64_t w[4];
        std::memcpy(w, data + i, sizeof w);
        if (((w[0] | w[1] | w[2] | w[3]) & kHighBits) != 0)
            break;
    }
    for (; i < size; ++i) {
        if (static_cast<unsigned char>(data[i]) >= 0x80)
            return i;
    }
    return size;
}

QByteArray firstNonAsciiText(const QString &path, qint64 from, qsizetype window, bool *atEnd)
{
    *atEnd = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    for (qint64 at = from; at < size; at += kMapBytes) {
        const qint64 length = std::min(kMapBytes, size - at);
        uchar *piece = file.map(at, length);
        if (!piece)
            return {};
        const std::size_t hit = findNonAscii(reinterpret_cast<const char *>(piece), static_cast<std::size_t>(length));
        file.unmap(piece);
        if (hit == static_cast<std::size_t>(length))
            continue;
        // From the start of the line it is in (a little before, at most),
        // so the window holds whole characters from its first byte on.
        const qint64 found = at + static_cast<qint64>(hit);
        qint64 start = std::max(from, found - 4096);
        if (!file.seek(start))
            return {};
        QByteArray text = file.read(window);
        const qsizetype lineStart = text.lastIndexOf('\n', found - start);
        if (lineStart >= 0)
            text.remove(0, lineStart + 1);
        *atEnd = start + window >= size;
        return text;
    }
    return {};
}

} // namespace listcheck
