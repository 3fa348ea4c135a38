#include "text/utf8.h"

namespace text {

int utf8Sequence(const unsigned char *p, const unsigned char *end)
{
    const unsigned char c = *p;
    const int len = utf8Length(c);
    if (len == 0 || end - p < len)
        return 0;
    for (int k = 1; k < len; ++k) {
        if ((p[k] & 0xC0) != 0x80)
            return 0;
    }
    if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] > 0x9F) || (c == 0xF0 && p[1] < 0x90)
        || (c == 0xF4 && p[1] > 0x8F))
        return 0;
    return len;
}

bool validUtf8(const unsigned char *p, const unsigned char *end)
{
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const int n = utf8Sequence(p, end);
        if (n == 0)
            return false;
        p += n;
    }
    return true;
}

bool countUtf8Characters(std::string_view s, std::size_t *count)
{
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    const unsigned char *const end = p + s.size();
    std::size_t n = 0;
    for (; p < end; ++n) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const int len = utf8Sequence(p, end);
        if (len == 0)
            return false;
        p += len;
    }
    *count = n;
    return true;
}

void appendValidUtf8(std::string &out, std::string_view s)
{
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    const unsigned char *const end = p + s.size();
    while (p < end) {
        const unsigned char *run = p;
        while (p < end && *p < 0x80)
            ++p;
        out.append(reinterpret_cast<const char *>(run), static_cast<std::size_t>(p - run));
        if (p == end)
            break;
        const int n = utf8Sequence(p, end);
        if (n == 0) {
            out.append("\xEF\xBF\xBD");
            ++p;
        } else {
            out.append(reinterpret_cast<const char *>(p), static_cast<std::size_t>(n));
            p += n;
        }
    }
}

} // namespace text
