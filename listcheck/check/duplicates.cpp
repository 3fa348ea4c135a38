/*
 * Remembers, for each number key, the row it was first seen on, so that later sightings can name
 * that row. A key is mixed into a hash whose top 10 bits pick one of 1024 parts and whose low 32
 * bits pick the slot where a linear probe starts. seeIn finds or inserts a key and calls grow once
 * a part would pass 90 % fill. The constructor either carves every part from one zeroed region
 * sized from an estimate, or gives each part its own small array. countShared groups keys by part
 * so each part's spin lock is taken once per call.
 */
#include "listcheck/check/duplicates.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace listcheck {
namespace {

// 2^10 = 1024 parts, chosen by the hash's top 10 bits.
constexpr unsigned kPartBits = 10;
constexpr std::size_t kParts = std::size_t{1} << kPartBits;
constexpr std::uint32_t kFirstCapacity = 32;
constexpr double kGrowth = 1.4;
constexpr double kMaxFill = 0.9;
// The fill parts are sized for when the number of keys is known: below the
// growth threshold, so an estimate a little short costs nothing, and low
// enough that probes stay short.
constexpr double kPlannedFill = 0.85;
// Keeps a planned capacity below 2^32 so the cast to uint32_t cannot overflow.
constexpr double kMaxCapacity = 0xFFFFFFF0u;

// The key's bits: 57 for the number (plus one, so no key is 0), 5 for the
// high bits of the row, one for "seen more than once".
constexpr std::uint64_t kNumberMask = (std::uint64_t{1} << 57) - 1;
// Row bits 32 to 36 sit at key bits 57 to 61, so a row up to 2^37 - 1 fits in 12 bytes.
constexpr unsigned kRowHighShift = 57;
constexpr std::uint64_t kRowHighMask = std::uint64_t{0x1F} << kRowHighShift;
// Bit 62 marks a key seen at least twice; bit 63 is unused.
constexpr std::uint64_t kRepeated = std::uint64_t{1} << 62;

// A bijective mix of the number's bits, so that parts and slots are chosen
// by bits that all digits affect.
constexpr std::uint64_t mix(std::uint64_t x)
{
    // Each xor-shift and each odd multiply is invertible, so distinct keys always give distinct
    // hashes.
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    return x;
}

// The part a hash falls in: its top bits (the slot takes the low ones).
constexpr std::size_t partOf(std::uint64_t hash) { return static_cast<std::size_t>(hash >> (64 - kPartBits)); }

// Maps the hash's low 32 bits onto [0, capacity) by multiply and shift rather than a modulo: low
// bits 0x80000000 with capacity 100 give slot 50.
constexpr std::uint32_t slotOf(std::uint64_t hash, std::uint32_t capacity)
{
    return static_cast<std::uint32_t>(((hash & 0xFFFFFFFFull) * capacity) >> 32);
}

// Slots are 12 bytes apart, so a key at 12 * i is often not 8-aligned; memcpy reads it without an
// aligned load.
std::uint64_t loadKey(const unsigned char *slot)
{
    std::uint64_t key;
    std::memcpy(&key, slot, sizeof key);
    return key;
}

void storeKey(unsigned char *slot, std::uint64_t key) { std::memcpy(slot, &key, sizeof key); }

// The row's low 32 bits follow the key at byte 8 of the slot.
std::uint32_t loadRow(const unsigned char *slot)
{
    std::uint32_t row;
    std::memcpy(&row, slot + 8, sizeof row);
    return row;
}

void storeRow(unsigned char *slot, std::uint32_t row) { std::memcpy(slot + 8, &row, sizeof row); }

} // namespace

// Only the first 17 characters are read. The largest value, 99999999999999999 + 1 = 10^17, is
// below 2^57 (about 1.44 * 10^17), so the key fits kNumberMask.
std::uint64_t duplicateKey(const char *number18)
{
    std::uint64_t v = 0;
    for (int i = 0; i < 17; ++i)
        v = v * 10 + static_cast<std::uint64_t>(number18[i] - '0');
    return v + 1;
}

// With an estimate of 1,000,000 keys: perPart = 976 + 2 = 978, and 978 / 0.85 rounds up to 1151
// slots. The region is 1024 * 1151 * 12 bytes, about 14.1 MB, near 14 bytes per key.
DuplicateTable::DuplicateTable(std::size_t expectedKeys) : m_parts(std::make_unique<Part[]>(kParts))
{
    if (expectedKeys > 0) {
        // A few slots a part even for a list of one row.
        const std::size_t perPart = expectedKeys / kParts + 2;
        const auto capacity = static_cast<std::uint32_t>(
            std::min<double>(std::ceil(static_cast<double>(perPart) / kPlannedFill), kMaxCapacity));
        m_region = ZeroedRegion(kParts * std::size_t{capacity} * kSlotBytes);
        // If the region could not be allocated, the staggered path below is used instead.
        if (m_region.data()) {
            for (std::size_t i = 0; i < kParts; ++i) {
                m_parts[i].cells.store(m_region.data() + i * std::size_t{capacity} * kSlotBytes,
                                       std::memory_order_relaxed);
                m_parts[i].capacity.store(capacity, std::memory_order_relaxed);
            }
            return;
        }
    }
    // Staggered first sizes, evenly spread over one step of growth.
    for (std::size_t i = 0; i < kParts; ++i)
        allocate(m_parts[i],
                 static_cast<std::uint32_t>(
                     std::lround(kFirstCapacity * std::pow(kGrowth, static_cast<double>(i) / kParts))));
}

DuplicateTable::~DuplicateTable() = default;

// make_unique of an array value-initialises it, so every slot starts with key 0, meaning empty.
void DuplicateTable::allocate(Part &part, std::uint32_t capacity)
{
    part.owned = std::make_unique<unsigned char[]>(std::size_t{capacity} * kSlotBytes);
    part.cells.store(part.owned.get(), std::memory_order_relaxed);
    part.capacity.store(capacity, std::memory_order_relaxed);
}

unsigned char *DuplicateTable::slotAddress(const Part &part, std::uint64_t hash)
{
    return part.cells.load(std::memory_order_relaxed)
        + std::size_t{slotOf(hash, part.capacity.load(std::memory_order_relaxed))} * kSlotBytes;
}

void DuplicateTable::prefetch(std::uint64_t key) const
{
    const std::uint64_t h = mix(key);
    const unsigned char *slot = slotAddress(m_parts[partOf(h)], h);
    // Both ends: one slot in eight spans two lines.
    __builtin_prefetch(slot, 1);
    __builtin_prefetch(slot + kSlotBytes - 1, 1);
}

// No lock is taken here, which is why see is restricted to one thread at a time.
DuplicateTable::Seen DuplicateTable::see(std::uint64_t key, std::uint64_t row)
{
    const std::uint64_t h = mix(key);
    return seeIn(m_parts[partOf(h)], h, key, row);
}

DuplicateTable::Counted DuplicateTable::countShared(std::span<const std::uint64_t> keys,
                                                    std::vector<std::uint64_t> &scratch)
{
    // The keys sorted by part (a counting sort on the part's bits).
    std::array<std::uint32_t, kParts + 1> start{};
    // Counts land at index part + 1, so the prefix sums below turn them into start offsets. Counts
    // 2, 0, 3 give starts 0, 2, 2, 5.
    std::size_t n = 0;
    for (std::uint64_t key : keys) {
        // A key of 0 means no number; it is neither placed nor counted.
        if (key == 0)
            continue;
        ++start[partOf(mix(key)) + 1];
        ++n;
    }
    for (std::size_t i = 1; i <= kParts; ++i)
        start[i] += start[i - 1];
    scratch.resize(n);
    std::array<std::uint32_t, kParts> at{};
    // at holds each part's write cursor, starting at that part's offset.
    std::copy(start.begin(), start.end() - 1, at.begin());
    for (std::uint64_t key : keys) {
        if (key == 0)
            continue;
        scratch[at[partOf(mix(key))]++] = key;
    }

    Counted counted;
    for (std::size_t p = 0; p < kParts; ++p) {
        // A part with no keys is skipped without taking its lock.
        if (start[p] == start[p + 1])
            continue;
        Part &part = m_parts[p];
        // test_and_set claims the lock. While it is held, the inner loop only reads the flag, so
        // waiting threads do not keep writing to its cache line.
        while (part.busy.test_and_set(std::memory_order_acquire)) {
            while (part.busy.test(std::memory_order_relaxed)) {
#if defined(__x86_64__) || defined(__i386__)
                __builtin_ia32_pause();
#endif
            }
        }
        // Prefetching the slot of the key eight places ahead hides its cache miss behind the
        // current lookups.
        constexpr std::uint32_t kAhead = 8;
        for (std::uint32_t i = start[p]; i < start[p + 1]; ++i) {
            if (i + kAhead < start[p + 1])
                __builtin_prefetch(slotAddress(part, mix(scratch[i + kAhead])), 1);
            const std::uint64_t key = scratch[i];
            // Row 1 is stored only so a later hit returns a nonzero firstRow, which is all that
            // counting needs.
            const Seen seen = seeIn(part, mix(key), key, 1);
            if (seen.firstRow != 0) {
                ++counted.repeats;
                counted.secondTimes += seen.secondTime ? 1 : 0;
            }
        }
        part.busy.clear(std::memory_order_release);
    }
    return counted;
}

// The outer loop retries from the start after grow, because slot positions change with capacity.
DuplicateTable::Seen DuplicateTable::seeIn(Part &part, std::uint64_t h, std::uint64_t key, std::uint64_t row)
{
    for (;;) {
        unsigned char *const cells = part.cells.load(std::memory_order_relaxed);
        const std::uint32_t capacity = part.capacity.load(std::memory_order_relaxed);
        std::uint32_t i = slotOf(h, capacity);
        unsigned char *s = cells + std::size_t{i} * kSlotBytes;
        // The probe always ends: inserts keep size below capacity, so an empty slot exists.
        for (;;) {
            const std::uint64_t slot = loadKey(s);
            if (slot == 0)
                break;
            // Only the number bits are compared; the row's high bits and the repeated flag share
            // the word.
            if ((slot & kNumberMask) == key) {
                Seen seen;
                // The row is rebuilt from both parts: high bits 2 and low word 5 give 2^33 + 5.
                seen.firstRow = ((slot & kRowHighMask) >> kRowHighShift << 32) | loadRow(s);
                // True only until the repeated bit is set on the next line, so a third sighting
                // reports false.
                seen.secondTime = (slot & kRepeated) == 0;
                storeKey(s, slot | kRepeated);
                return seen;
            }
            if (++i == capacity) {
                i = 0;
                s = cells;
            } else {
                s += kSlotBytes;
            }
        }
        // At capacity 32, the limit is 0.9 * 32 = 28.8. The 28th key is inserted; the 29th grows
        // the part to ceil(32 * 1.4) = 45.
        if (static_cast<double>(part.size + 1) <= kMaxFill * capacity) {
            // Row bits above 36 are dropped by the mask.
            storeKey(s, key | ((row >> 32) << kRowHighShift & kRowHighMask));
            storeRow(s, static_cast<std::uint32_t>(row));
            ++part.size;
            return {};
        }
        grow(part);
    }
}

void DuplicateTable::grow(Part &part)
{
    const unsigned char *const cells = part.cells.load(std::memory_order_relaxed);
    const std::uint32_t capacity = part.capacity.load(std::memory_order_relaxed);
    const auto biggerCapacity = static_cast<std::uint32_t>(std::ceil(capacity * kGrowth));
    auto bigger = std::make_unique<unsigned char[]>(std::size_t{biggerCapacity} * kSlotBytes);
    for (std::uint32_t i = 0; i < capacity; ++i) {
        const unsigned char *from = cells + std::size_t{i} * kSlotBytes;
        const std::uint64_t slot = loadKey(from);
        if (slot == 0)
            continue;
        // The whole 12 bytes are copied below, so the row and the repeated flag move with the key.
        // No key in the new array can match, so the probe only looks for an empty slot.
        std::uint32_t j = slotOf(mix(slot & kNumberMask), biggerCapacity);
        while (loadKey(bigger.get() + std::size_t{j} * kSlotBytes) != 0) {
            if (++j == biggerCapacity)
                j = 0;
        }
        std::memcpy(bigger.get() + std::size_t{j} * kSlotBytes, from, kSlotBytes);
    }
    // A part that leaves the region leaves its slice unused: only when the
    // estimate fell short.
    part.cells.store(bigger.get(), std::memory_order_relaxed);
    part.capacity.store(biggerCapacity, std::memory_order_relaxed);
    // The old array, if owned, is still held by owned during the copy and is released only here. A
    // part that lived in the region had owned null, so nothing is freed.
    part.owned = std::move(bigger);
}

void appendDuplicateText(std::string &out, std::uint64_t firstRow, identity::Language language)
{
    const identity::Around &around = identity::words(language).duplicate;
    out.append(around.before).append(std::to_string(firstRow)).append(around.after);
}

} // namespace listcheck
