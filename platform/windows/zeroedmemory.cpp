#include "platform/zeroedmemory.h"

#include <windows.h>

namespace platform {

// Committed pages read as zero and take physical memory only when touched.
// Large pages need a privilege clerks' accounts do not have, so none.
void *allocateZeroed(std::size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void releaseZeroed(void *data, std::size_t)
{
    if (data)
        VirtualFree(data, 0, MEM_RELEASE);
}

} // namespace platform
