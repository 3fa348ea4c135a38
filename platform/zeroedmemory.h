#pragma once
// Zeroed memory straight from the system, for the large tables of the list
// check: no pass of memset, pages made only when first touched, and huge
// pages where the system offers them.

#include <cstddef>

namespace platform {

// Null when the system gives no memory.
void *allocateZeroed(std::size_t bytes);
// bytes as given to allocateZeroed.
void releaseZeroed(void *data, std::size_t bytes);

} // namespace platform
