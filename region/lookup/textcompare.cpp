#include "region/lookup/textcompare.h"

#include <QChar>

namespace region::jetguard {

namespace {

struct Exact {
    bool operator()(char16_t a, char16_t b) const { return a == b; }
};
struct Folded {
    bool operator()(char16_t a, char16_t b) const { return a == b || QChar::toCaseFolded(char32_t(a)) == QChar::toCaseFolded(char32_t(b)); }
};

template <typename Same>
bool textEquals(const uchar *data, int size, const char16_t *key, int keyLength, Same same)
{
    int k = 0;
    if (size >= 2 && data[0] == 0xff && data[1] == 0xfe) {
        const uchar *p = data + 2;
        int left = size - 2;
        bool compressed = true;
        while (left > 0) {
            char16_t unit;
            if (*p == 0) {
                compressed = !compressed;
                ++p;
                --left;
                continue;
            }
            if (compressed) {
                unit = *p;
                ++p;
                --left;
            } else if (left >= 2) {
                unit = char16_t(p[0] | (p[1] << 8));
                p += 2;
                left -= 2;
            } else {
                break;
            }
            if (k >= keyLength || !same(unit, key[k]))
                return false;
            ++k;
        }
        return k == keyLength;
    }
    if (size / 2 != keyLength)
        return false;
    for (; k < keyLength; ++k) {
        if (!same(char16_t(data[2 * k] | (data[2 * k + 1] << 8)), key[k]))
            return false;
    }
    return true;
}

} // namespace

bool jet4TextEquals(const uchar *data, int size, const char16_t *key, int keyLength)
{
    return textEquals(data, size, key, keyLength, Exact());
}

bool jet4TextEqualsIgnoringCase(const uchar *data, int size, const char16_t *key, int keyLength)
{
    return textEquals(data, size, key, keyLength, Folded());
}

} // namespace region::jetguard
