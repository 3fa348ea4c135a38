#pragma once
// A memo ("long value") field. The row holds a 12-byte header: the length
// with the storage kind in its top two bits, a row pointer, 4 unused bytes.
// The data follows the header in the row (kind 0x80), is one row of a
// long-value page (0x40), or a chain of such rows, each starting with the
// pointer to the next (0x00). Long-value pages are data pages marked "LVAL".

#include "region/lookup/headercheck.h"

#include <optional>

namespace region::jetguard {

// The value's bytes, as stored (text still in the file's encoding), or
// std::nullopt when the header, a pointer or a chain is damaged, or the
// value is larger than any name.
std::optional<QByteArray> readLongValue(const QByteArray &file, const JetLayout &layout,
                                        const uchar *field, int size);

} // namespace region::jetguard
