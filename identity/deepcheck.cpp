#include "identity/deepcheck.h"

#include <QByteArray>

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace identity {
namespace {

// Longer texts are only counted: no number or spreadsheet form is that long.
constexpr int kKeptCharacters = 24;
// Stands for any character that is not ASCII, after conversion.
constexpr char kOther = '\x01';

using uchar8 = unsigned char;

using core::isDigit;
using core::leadingBlank;
using core::trailingBlank;

// The helpers of the full path are inlined by force: each is called from the
// deep check along either sum path, and a call on every row would cost more
// than the copy.

// What a spreadsheet shows for a long number it stored as a number: one
// digit, a decimal mark (a comma in some locales) and more digits, then the
// exponent of one to three digits: "1.10105E+17", "1E+17",
// "8.10000197102089E+017" (LibreOffice's CSV export). When it is one, the
// digits it still holds, padded with zeros to the exponent, go to r.number
// (when they fit: an exponent of at most 17).
[[gnu::always_inline]] inline bool isScientific(const char *s, int n, DeepResult &r)
{
    int i = 0;
    if (n < 4 || s[0] < '1' || s[0] > '9')
        return false;
    ++i;
    int fraction = i;
    if (s[i] == '.' || s[i] == ',') {
        fraction = ++i;
        while (i < n && isDigit(s[i]))
            ++i;
        if (i == fraction)
            return false;
    }
    const int fractionEnd = i;
    if (i >= n || (s[i] != 'E' && s[i] != 'e'))
        return false;
    ++i;
    if (i < n && s[i] == '+')
        ++i;
    const int exponentStart = i;
    int exponent = 0;
    // At most three digits: a longer exponent is no spreadsheet's (and
    // would overflow the value read).
    while (i < n && isDigit(s[i]) && i - exponentStart < 3)
        exponent = exponent * 10 + (s[i++] - '0');
    if (i != n || i == exponentStart)
        return false;
    const int significant = 1 + fractionEnd - fraction;
    if (exponent < core::kLength && significant <= exponent + 1) {
        r.number[0] = s[0];
        for (int k = 1; k <= exponent; ++k)
            r.number[k] = k < significant ? s[fraction + k - 1] : '0';
        r.spreadsheetDigits = static_cast<std::uint8_t>(exponent + 1);
        r.spreadsheetLost = static_cast<std::uint8_t>(exponent + 1 - significant);
    }
    return true;
}

#if defined(__SSE2__)
// The weights of positions 1-16 in the 16-bit lanes _mm_madd_epi16 takes.
alignas(16) constexpr std::array<std::int16_t, 16> kLaneWeights = [] {
    std::array<std::int16_t, 16> w{};
    for (std::size_t i = 0; i < w.size(); ++i)
        w[i] = core::kWeights[i];
    return w;
}();

// core::weightedSum with sixteen of the digits looked at together.
int weightedSumSse2(const char *s)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
    const __m128i values = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    // Unsigned: a byte below '0' wraps to a large value.
    const __m128i inRange = _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values);
    const unsigned d16 = static_cast<unsigned char>(s[16]) - unsigned('0');
    if (_mm_movemask_epi8(inRange) != 0xFFFF || d16 > 9)
        return -1;
    const auto weights = reinterpret_cast<const __m128i *>(kLaneWeights.data());
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_madd_epi16(_mm_unpacklo_epi8(values, zero), _mm_load_si128(weights));
    const __m128i high = _mm_madd_epi16(_mm_unpackhi_epi8(values, zero), _mm_load_si128(weights + 1));
    __m128i sum = _mm_add_epi32(low, high);
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(sum) + static_cast<int>(d16) * core::kWeights[16];
}
#endif

// The weighted sum of the first 17 characters of s along the path P.
template <SumPath P> int weightedSumAlong(const char *s)
{
#if defined(__SSE2__)
    if constexpr (P == SumPath::Vector)
        return weightedSumSse2(s);
#endif
    return core::weightedSum(s);
}

// From the check character on, for a text whose first 17 characters are
// digits with the weighted sum `sum`: the number with its right check
// character goes to r.number; a wrong one (other than a lower-case x for X)
// is the final verdict, BadCheck, and false is returned.
bool judgeCheckCharacter(const char *text, int sum, DeepResult &r)
{
    std::memcpy(r.number, text, core::kBodyLength);
    const char check = core::checkCharacterOfSum(sum);
    r.number[core::kCheckOffset] = check;
    const char last = text[core::kCheckOffset];
    if (last == check)
        return true;
    if (last == 'x' && check == 'X') {
        r.verdict = Verdict::LowercaseX;
        return true;
    }
    r.verdict = Verdict::BadCheck;
    r.expectedCheck = check;
    return false;
}

// The rest of the verdict for a number in r.number whose check character is
// right: birth date, today and region, in that order of precedence. A
// lower-case x keeps its verdict; its date is still given.
void judgeDateAndRegion(bool upgraded, std::uint32_t today, const CountyCodes *counties, DeepResult &r)
{
    r.hasNumber = true;
    r.birthDate = core::birthDate(r.number);
    if (r.verdict == Verdict::LowercaseX)
        return;
    if (r.birthDate == 0)
        r.verdict = Verdict::BadDate;
    else if (today != 0 && r.birthDate > today)
        r.verdict = Verdict::FutureDate;
    else if (counties && !counties->hasCounty(r.countyCode()))
        r.verdict = Verdict::UnknownRegion;
    else
        r.verdict = upgraded ? Verdict::ValidUpgraded : Verdict::Valid;
}

// The usual case: exactly 17 ASCII digits and a digit, X or x. No blank to
// trim, nothing to convert, not a spreadsheet form and the right length, so
// the verdict is the one the full path gives from the check character on.
template <SumPath P>
bool deepCheckPlain18(const char *text, std::uint32_t today, const CountyCodes *counties, DeepResult &r)
{
    const int sum = weightedSumAlong<P>(text);
    if (sum < 0 || !core::isNumberCharacter(text[core::kCheckOffset]))
        return false;
    if (judgeCheckCharacter(text, sum, r))
        judgeDateAndRegion(false, today, counties, r);
    return true;
}

// The deep check with the sum along P. Each path has one caller, which
// inlines it whole: the usual path is as if there were no other.
template <SumPath P> DeepResult deepCheckAlong(std::string_view utf8, std::uint32_t today, const CountyCodes *counties)
{
    DeepResult r;
    if (utf8.size() == core::kLength && deepCheckPlain18<P>(utf8.data(), today, counties, r))
        return r;
    auto p = reinterpret_cast<const uchar8 *>(utf8.data());
    std::size_t n = utf8.size();

    bool trimmed = false;
    for (int k; (k = leadingBlank(p, n)) > 0;) {
        p += k;
        n -= static_cast<std::size_t>(k);
        trimmed = true;
    }
    for (int k; (k = trailingBlank(p, n)) > 0;) {
        n -= static_cast<std::size_t>(k);
        trimmed = true;
    }
    if (trimmed)
        r.notes |= NoteTrimmed;

    // One byte per character: ASCII as it is, full-width digits and "Ｘ"
    // converted, anything else kOther. A text of ASCII only, the usual
    // case, is read where it lies.
    bool ascii = true;
    for (std::size_t i = 0; i < n; ++i) {
        if (p[i] >= 0x80) {
            ascii = false;
            break;
        }
    }
    const char *text = reinterpret_cast<const char *>(p);
    std::size_t length = n;
    char converted[kKeptCharacters];
    if (!ascii) {
        length = 0;
        for (std::size_t i = 0; i < n;) {
            const uchar8 c = p[i];
            char out;
            if (c < 0x80) {
                out = static_cast<char>(c);
                ++i;
            } else if (const char folded = core::fullWidthAscii(p + i, n - i); isDigit(folded) || folded == 'X') {
                // Only what a number is written with: any other full-width
                // form stays a character the number cannot hold.
                out = folded;
                r.notes |= NoteNormalised;
                i += 3;
            } else {
                out = kOther;
                i = core::characterEnd(p, i, n);
            }
            if (length < kKeptCharacters)
                converted[length] = out;
            ++length;
        }
        text = converted;
    }

    if (length == 0) {
        r.verdict = Verdict::Blank;
        return r;
    }
    if (length <= kKeptCharacters && isScientific(text, static_cast<int>(length), r)) {
        r.verdict = Verdict::SpreadsheetDamaged;
        return r;
    }
    if (length != core::kOldLength && length != core::kLength) {
        r.verdict = Verdict::BadLength;
        return r;
    }

    const bool upgraded = length == core::kOldLength;
    if (upgraded) {
        if (!core::upgrade(text, r.number)) {
            r.verdict = Verdict::BadCharacter;
            return r;
        }
    } else {
        const int sum = weightedSumAlong<P>(text);
        if (sum < 0 || !core::isNumberCharacter(text[core::kCheckOffset])) {
            r.verdict = Verdict::BadCharacter;
            return r;
        }
        if (!judgeCheckCharacter(text, sum, r))
            return r;
    }
    judgeDateAndRegion(upgraded, today, counties, r);
    return r;
}

} // namespace

std::uint32_t packedDate(const QDate &date)
{
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return 0;
    return static_cast<std::uint32_t>(date.year() * 10000 + date.month() * 100 + date.day());
}

DeepResult deepCheck(std::string_view utf8, std::uint32_t today, const CountyCodes *counties)
{
    return deepCheckAlong<SumPath::Vector>(utf8, today, counties);
}

DeepResult deepCheck(std::string_view utf8, std::uint32_t today, const CountyCodes *counties, SumPath path)
{
    return path == SumPath::Scalar ? deepCheckAlong<SumPath::Scalar>(utf8, today, counties)
                                   : deepCheck(utf8, today, counties);
}

int weightedDigitSum(const char *s, SumPath path)
{
    return path == SumPath::Scalar ? weightedSumAlong<SumPath::Scalar>(s) : weightedSumAlong<SumPath::Vector>(s);
}

DeepResult deepCheck(const QString &text, const QDate &today, const CountyCodes *counties)
{
    const QByteArray utf8 = text.toUtf8();
    return deepCheck(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())), packedDate(today),
                     counties);
}

} // namespace identity
