#pragma once
// A large block of zeroed memory straight from the system: no pass of
// memset, pages made only when first touched, and huge pages where the
// kernel offers them (a table read at random costs a TLB miss per lookup
// on small pages).

#include <cstddef>

namespace listcheck {

class ZeroedRegion {
public:
    ZeroedRegion() = default;
    // data() is null when the system gives no memory.
    explicit ZeroedRegion(std::size_t bytes);
    ~ZeroedRegion();
    ZeroedRegion(ZeroedRegion &&other) noexcept;
    ZeroedRegion &operator=(ZeroedRegion &&other) noexcept;
    ZeroedRegion(const ZeroedRegion &) = delete;
    ZeroedRegion &operator=(const ZeroedRegion &) = delete;

    unsigned char *data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    unsigned char *m_data = nullptr;
    std::size_t m_size = 0;
};

} // namespace listcheck
