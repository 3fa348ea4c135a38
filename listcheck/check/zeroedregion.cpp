#include "listcheck/check/zeroedregion.h"

#include "platform/zeroedmemory.h"

#include <utility>

namespace listcheck {

ZeroedRegion::ZeroedRegion(std::size_t bytes)
{
    m_data = static_cast<unsigned char *>(platform::allocateZeroed(bytes));
    if (m_data)
        m_size = bytes;
}

ZeroedRegion::~ZeroedRegion() { platform::releaseZeroed(m_data, m_size); }

ZeroedRegion::ZeroedRegion(ZeroedRegion &&other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0))
{}

ZeroedRegion &ZeroedRegion::operator=(ZeroedRegion &&other) noexcept
{
    if (this != &other) {
        platform::releaseZeroed(m_data, m_size);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

} // namespace listcheck
