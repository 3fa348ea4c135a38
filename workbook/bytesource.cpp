/*
 * Counts the bytes that each successful read delivers, so that done() tells how far reading has
 * got.
 */
#include "workbook/bytesource.h"

namespace workbook {

std::int64_t FileSource::read(char *buffer, std::size_t size, std::string *error)
{
    // Neither 0 (the end) nor -1 (an error) adds to the count.
    const std::int64_t n = m_file.read(buffer, size, error);
    if (n > 0)
        m_done += static_cast<std::uint64_t>(n);
    return n;
}

} // namespace workbook
