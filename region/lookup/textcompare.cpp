#include "textcompare.h"

namespace region::jetguard {

bool jet4TextEquals(const uchar *data, int size, const char16_t *key, int keyLength)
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
            if (k >= keyLength || key[k] != unit)
                return false;
            ++k;
        }
        return k == keyLength;
    }
    if (size / 2 != keyLength)
        return false;
    for (; k < keyLength; ++k) {
        if (char16_t(data[2 * k] | (data[2 * k + 1] << 8)) != key[k])
            return false;
    }
    return true;
}

} // namespace region::jetguard
