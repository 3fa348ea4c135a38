#include "listcheck/duplicates.h"

#include <cmath>

namespace listcheck {
namespace {

constexpr unsigned kPartBits = 10;
constexpr std::size_t kParts = std::size_t{1} << kPartBits;
constexpr std::uint32_t kFirstCapacity = 32;
constexpr double kGrowth = 1.4;
constexpr double kMaxFill = 0.9;

// The key's bits: 57 for the number (plus one, so no key is 0), 5 for the
// high bits of the row, one for "seen more than once".
constexpr std::uint64_t kNumberMask = (std::uint64_t{1} << 57) - 1;
constexpr unsigned kRowHighShift = 57;
constexpr std::uint64_t kRowHighMask = std::uint64_t{0x1F} << kRowHighShift;
constexpr std::uint64_t kRepeated = std::uint64_t{1} << 62;

// A bijective mix of the number's bits, so that parts and slots are chosen
// by bits that all digits affect.
constexpr std::uint64_t mix(std::uint64_t x)
{
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    return x;
}

constexpr std::uint32_t slotOf(std::uint64_t hash, std::uint32_t capacity)
{
    return static_cast<std::uint32_t>(((hash & 0xFFFFFFFFull) * capacity) >> 32);
}

} // namespace

std::uint64_t duplicateKey(const char *number18)
{
    std::uint64_t v = 0;
    for (int i = 0; i < 17; ++i)
        v = v * 10 + static_cast<std::uint64_t>(number18[i] - '0');
    return v + 1;
}

DuplicateTable::DuplicateTable() : m_parts(kParts)
{
    // Staggered first sizes, evenly spread over one step of growth.
    for (std::size_t i = 0; i < kParts; ++i) {
        Part &part = m_parts[i];
        part.capacity = static_cast<std::uint32_t>(
            std::lround(kFirstCapacity * std::pow(kGrowth, static_cast<double>(i) / kParts)));
        part.keys = std::make_unique<std::uint64_t[]>(part.capacity);
        part.rows = std::make_unique_for_overwrite<std::uint32_t[]>(part.capacity);
    }
}

DuplicateTable::~DuplicateTable() = default;

std::size_t DuplicateTable::bytes() const
{
    std::size_t n = 0;
    for (const Part &part : m_parts)
        n += std::size_t{part.capacity} * (sizeof(std::uint64_t) + sizeof(std::uint32_t));
    return n;
}

void DuplicateTable::prefetch(std::uint64_t key) const
{
    const std::uint64_t h = mix(key);
    const Part &part = m_parts[h >> (64 - kPartBits)];
    const std::uint32_t slot = slotOf(h, part.capacity);
    // Both halves of the slot: a first occurrence writes the row too.
    __builtin_prefetch(part.keys.get() + slot, 1);
    __builtin_prefetch(part.rows.get() + slot, 1);
}

DuplicateTable::Seen DuplicateTable::see(std::uint64_t key, std::uint64_t row)
{
    const std::uint64_t h = mix(key);
    Part &part = m_parts[h >> (64 - kPartBits)];
    for (;;) {
        std::uint64_t *const keys = part.keys.get();
        std::uint32_t i = slotOf(h, part.capacity);
        for (;;) {
            const std::uint64_t slot = keys[i];
            if (slot == 0)
                break;
            if ((slot & kNumberMask) == key) {
                Seen seen;
                seen.firstRow = ((slot & kRowHighMask) >> kRowHighShift << 32) | part.rows[i];
                seen.secondTime = (slot & kRepeated) == 0;
                keys[i] = slot | kRepeated;
                return seen;
            }
            if (++i == part.capacity)
                i = 0;
        }
        if (static_cast<double>(part.size + 1) <= kMaxFill * part.capacity) {
            keys[i] = key | ((row >> 32) << kRowHighShift & kRowHighMask);
            part.rows[i] = static_cast<std::uint32_t>(row);
            ++part.size;
            ++m_distinct;
            return {};
        }
        grow(part);
    }
}

void DuplicateTable::grow(Part &part)
{
    Part bigger;
    bigger.capacity = static_cast<std::uint32_t>(std::ceil(part.capacity * kGrowth));
    bigger.keys = std::make_unique<std::uint64_t[]>(bigger.capacity);
    bigger.rows = std::make_unique_for_overwrite<std::uint32_t[]>(bigger.capacity);
    bigger.size = part.size;
    for (std::uint32_t i = 0; i < part.capacity; ++i) {
        const std::uint64_t slot = part.keys[i];
        if (slot == 0)
            continue;
        std::uint32_t j = slotOf(mix(slot & kNumberMask), bigger.capacity);
        while (bigger.keys[j] != 0) {
            if (++j == bigger.capacity)
                j = 0;
        }
        bigger.keys[j] = slot;
        bigger.rows[j] = part.rows[i];
    }
    part = std::move(bigger);
}

void appendDuplicateText(std::string &out, std::uint64_t firstRow, bool english)
{
    const std::string n = std::to_string(firstRow);
    if (english) {
        out.append("same as row ").append(n);
    } else {
        out.append("与第").append(n).append("行重复");
    }
}

} // namespace listcheck
