#include "listcheck/check/zeroedregion.h"

#include <sys/mman.h>

#include <utility>

namespace listcheck {

ZeroedRegion::ZeroedRegion(std::size_t bytes)
{
    if (bytes == 0)
        return;
    void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        return;
#ifdef MADV_HUGEPAGE
    // Advice only: without transparent huge pages the region still works.
    madvise(p, bytes, MADV_HUGEPAGE);
#endif
    m_data = static_cast<unsigned char *>(p);
    m_size = bytes;
}

ZeroedRegion::~ZeroedRegion()
{
    if (m_data)
        munmap(m_data, m_size);
}

ZeroedRegion::ZeroedRegion(ZeroedRegion &&other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0))
{}

ZeroedRegion &ZeroedRegion::operator=(ZeroedRegion &&other) noexcept
{
    if (this != &other) {
        if (m_data)
            munmap(m_data, m_size);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

} // namespace listcheck
