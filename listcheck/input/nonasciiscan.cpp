#include "listcheck/input/nonasciiscan.h"

#include <QFile>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace listcheck {
namespace {

// Read a piece at a time: small enough to stay in the processor's cache.
constexpr std::size_t kBlockBytes = std::size_t(1) << 20;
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
    if (!file.open(QIODevice::ReadOnly) || !file.seek(from))
        return {};
    // Read a block at a time into one buffer: the copy out of the page
    // cache costs less than faulting each page of a mapping in.
    std::vector<char> block(kBlockBytes);
    for (qint64 at = from;;) {
        const qint64 n = file.read(block.data(), static_cast<qint64>(block.size()));
        if (n <= 0)
            return {};
        const std::size_t hit = findNonAscii(block.data(), static_cast<std::size_t>(n));
        if (hit == static_cast<std::size_t>(n)) {
            at += n;
            continue;
        }
        // From the start of the line it is in (a little before, at most),
        // so the text holds whole characters from its first byte on.
        const qint64 found = at + static_cast<qint64>(hit);
        const qint64 start = std::max(from, found - 4096);
        if (!file.seek(start))
            return {};
        QByteArray text = file.read(window);
        const qsizetype lineStart = text.lastIndexOf('\n', found - start);
        if (lineStart >= 0)
            text.remove(0, lineStart + 1);
        *atEnd = file.atEnd();
        return text;
    }
}

} // namespace listcheck
