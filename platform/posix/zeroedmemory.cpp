#include "platform/zeroedmemory.h"

#include <sys/mman.h>

namespace platform {

void *allocateZeroed(std::size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
#ifdef MADV_HUGEPAGE
    // Advice only: without transparent huge pages the region still works.
    madvise(p, bytes, MADV_HUGEPAGE);
#endif
    return p;
}

void releaseZeroed(void *data, std::size_t bytes)
{
    if (data)
        munmap(data, bytes);
}

} // namespace platform
