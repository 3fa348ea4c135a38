#pragma once
// The first occurrence of a byte in a range, sixteen bytes a compare and
// sixty-four a test on x86-64. The list engine scans every chunk of a list
// whole for quotes and NUL bytes; the C runtime's memchr is fast in glibc
// but a byte-at-a-time loop in some Windows runtimes (Wine's msvcrt among
// them), where those scans cost more than reading the rows. This is the same
// everywhere.

#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace text {

// The first c in [p, end), or nullptr (also when p >= end).
inline const char *findByte(const char *p, const char *end, char c)
{
#if defined(__SSE2__)
    const __m128i needle = _mm_set1_epi8(c);
    const auto at = [&](const char *s) {
        return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(s)), needle);
    };
    const auto first = [](const char *s, __m128i hit) {
        return s + std::countr_zero(static_cast<unsigned>(_mm_movemask_epi8(hit)));
    };
    while (end - p >= 64) {
        const __m128i a = at(p), b = at(p + 16), c2 = at(p + 32), d = at(p + 48);
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c2, d)))) {
            if (_mm_movemask_epi8(a))
                return first(p, a);
            if (_mm_movemask_epi8(b))
                return first(p + 16, b);
            if (_mm_movemask_epi8(c2))
                return first(p + 32, c2);
            return first(p + 48, d);
        }
        p += 64;
    }
    while (end - p >= 16) {
        const __m128i a = at(p);
        if (_mm_movemask_epi8(a))
            return first(p, a);
        p += 16;
    }
    for (; p < end; ++p) {
        if (*p == c)
            return p;
    }
    return nullptr;
#else
    return p < end ? static_cast<const char *>(std::memchr(p, c, static_cast<std::size_t>(end - p))) : nullptr;
#endif
}

inline bool containsByte(const char *p, const char *end, char c) { return findByte(p, end, c) != nullptr; }

} // namespace text
