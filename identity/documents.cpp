#include "identity/documents.h"

#include "identity/lookalikes.h"

#include <cstring>

namespace identity {
namespace {

using uchar8 = unsigned char;

// No document's shape is longer; longer texts are only counted.
constexpr std::size_t kKeptCharacters = 24;
// Stands for any character that is not ASCII, after conversion.
constexpr char kOther = '\x01';

using core::allDigits;
using core::isDigit;

// A field trimmed and converted to one byte per character: ASCII as it is,
// full-width forms U+FF01-U+FF5E as their ASCII letters, digits and signs,
// anything else kOther.
struct Text {
    char c[kKeptCharacters] = {};
    std::size_t n = 0;
    bool tooLong = false;
    std::uint8_t notes = NoteNone;

    std::string_view view() const { return {c, n}; }
};

Text normalise(std::string_view utf8)
{
    Text t;
    auto p = reinterpret_cast<const uchar8 *>(utf8.data());
    std::size_t n = utf8.size();
    for (int k; (k = core::leadingBlank(p, n)) > 0; t.notes |= NoteTrimmed) {
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    for (int k; (k = core::trailingBlank(p, n)) > 0; t.notes |= NoteTrimmed)
        n -= static_cast<std::size_t>(k);

    for (std::size_t i = 0; i < n;) {
        const uchar8 c = p[i];
        char out;
        if (c < 0x80) {
            out = static_cast<char>(c);
            ++i;
        } else if (const char folded = core::fullWidthAscii(p + i, n - i); folded != 0) {
            out = folded;
            t.notes |= NoteNormalised;
            i += 3;
        } else {
            out = kOther;
            i = core::characterEnd(p, i, n);
        }
        if (t.n == kKeptCharacters) {
            t.tooLong = true;
            break;
        }
        t.c[t.n++] = out;
    }
    return t;
}

Text upperCased(const Text &t)
{
    Text u = t;
    for (std::size_t i = 0; i < u.n; ++i) {
        if (u.c[i] >= 'a' && u.c[i] <= 'z')
            u.c[i] = static_cast<char>(u.c[i] - 'a' + 'A');
    }
    return u;
}

std::uint32_t digitsValue(const char *s, std::size_t count)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < count; ++i)
        v = v * 10 + static_cast<std::uint32_t>(s[i] - '0');
    return v;
}

bool readAsNumber(Verdict v)
{
    return v != Verdict::Blank && v != Verdict::SpreadsheetDamaged && v != Verdict::BadLength
        && v != Verdict::BadCharacter;
}

// The result deepCheck's reading gives on its own.
DocumentResult fromReading(const DeepResult &reading)
{
    DocumentResult d;
    d.type = readAsNumber(reading.verdict) ? DocType::Citizen : DocType::Unrecognised;
    d.verdict = reading.verdict;
    d.notes = reading.notes;
    d.reading = reading;
    d.expectedCheck = reading.expectedCheck;
    return d;
}

// A type that is not numbered like a citizen: no number, birth date or sex
// from deepCheck's reading, and the notes of this module's own reading.
void becomeOther(DocumentResult &d, DocType type, const Text &t)
{
    d.type = type;
    d.notes = t.notes;
    d.reading.hasNumber = false;
    d.reading.birthDate = 0;
    d.province = nullptr;
    d.nationality = nullptr;
    d.provinceCode[0] = '\0';
    d.nationalityCode[0] = '\0';
}

// Positions 2-3 (province) and 4-6 (nationality) of a 2023 card's number,
// where they are digits.
void readForeignCodes(const char *s, DocumentResult &d)
{
    if (allDigits(s + 1, 2)) {
        std::memcpy(d.provinceCode, s + 1, 2);
        d.province = provinceByCode(static_cast<int>(digitsValue(s + 1, 2)));
    }
    if (allDigits(s + 3, 3)) {
        std::memcpy(d.nationalityCode, s + 3, 3);
        d.nationality = nationalityByNumeric(digitsValue(s + 3, 3));
    }
}

// 18 digits beginning with 9, as deepCheck read them: the 2023 foreign
// permanent resident card, or a social credit code that happens to be all
// digits. Either check character is right by chance now and then (1 in 11,
// 1 in 31), so the one that holds decides, and when both hold, the card
// when its province, nationality and date are all real.
void judgeNinePrefixed(const Text &t, DocumentResult &d)
{
    readForeignCodes(t.c, d);
    const bool cardCheck = d.verdict != Verdict::BadCheck;
    const char last = t.c[17] == 'x' ? 'X' : t.c[17];
    const bool creditCheck = socialCreditCheckCharacter(std::string_view(t.c, 17)) == last;
    const bool plausible = d.province && d.nationality && d.reading.birthDate != 0;
    if (creditCheck && !(cardCheck && plausible)) {
        becomeOther(d, DocType::SocialCreditCode, t);
        d.added = DocVerdict::OtherDocument;
        return;
    }

    d.type = DocType::ForeignPermanentResident;
    switch (d.verdict) {
    case Verdict::LowercaseX:
    case Verdict::BadCheck:
    case Verdict::BadDate:
    case Verdict::FutureDate:
        return;
    default:
        break;
    }
    // The first six digits are no county code: the province stands for the
    // region, then the nationality.
    d.verdict = d.province ? Verdict::Valid : Verdict::UnknownRegion;
    if (d.province && !d.nationality)
        d.added = DocVerdict::UnknownNationality;
}

// A text of 18 characters deepCheck read as a number.
void judgeNumber18(const Text &t, DocumentResult &d)
{
    const std::uint32_t county = d.reading.countyCode();
    if (county == 810000 || county == 820000) {
        d.type = DocType::HkMacaoResidencePermit;
    } else if (county == 830000) {
        // No GB/T 2260 code: the region table cannot know it.
        d.type = DocType::TaiwanResidencePermit;
        if (d.verdict == Verdict::UnknownRegion)
            d.verdict = Verdict::Valid;
    } else if (t.c[0] == '9') {
        judgeNinePrefixed(t, d);
    }
}

// Digits hidden behind "*": nothing can be checked; what is still in
// plain digits is given.
bool judgeMasked(const Text &t, DocumentResult &d)
{
    bool star = false;
    for (std::size_t i = 0; i < t.n; ++i) {
        const char c = t.c[i];
        if (c == '*')
            star = true;
        else if (!isDigit(c) && !((c == 'X' || c == 'x') && t.n == 18 && i == 17))
            return false;
    }
    if (!star)
        return false;

    becomeOther(d, DocType::Unrecognised, t);
    d.added = DocVerdict::Masked;
    if (t.n == 18 && t.c[0] == '9') {
        d.type = DocType::ForeignPermanentResident;
        readForeignCodes(t.c, d);
    } else if (t.n == 18 || t.n == 15) {
        d.type = DocType::Citizen;
        if (allDigits(t.c, 6)) {
            d.visibleRegion = digitsValue(t.c, 6);
            if (t.n == 18 && (d.visibleRegion == 810000 || d.visibleRegion == 820000))
                d.type = DocType::HkMacaoResidencePermit;
            else if (t.n == 18 && d.visibleRegion == 830000)
                d.type = DocType::TaiwanResidencePermit;
        }
    }
    if (t.n == 18 && allDigits(t.c + 6, 8))
        d.visibleBirthDate = digitsValue(t.c + 6, 8);
    else if (t.n == 15 && allDigits(t.c + 6, 6))
        d.visibleBirthDate = 19000000 + digitsValue(t.c + 6, 6);
    return true;
}

// O or o typed for 0, I or l for 1, in a text otherwise of a number's
// digits: when reading them as digits gives a valid number, that number.
bool judgeLettersForDigits(const Text &t, std::uint32_t today, const CountyCodes *counties, DocumentResult &d)
{
    if (t.n != 15 && t.n != 18)
        return false;
    char digits[18];
    bool zero = false;
    bool one = false;
    for (std::size_t i = 0; i < t.n; ++i) {
        const char c = t.c[i];
        if (c == 'O' || c == 'o') {
            digits[i] = '0';
            zero = true;
        } else if (c == 'I' || c == 'l') {
            digits[i] = '1';
            one = true;
        } else if (isDigit(c) || ((c == 'X' || c == 'x') && i == 17)) {
            digits[i] = c;
        } else {
            return false;
        }
    }
    if (!zero && !one)
        return false;
    const DocumentResult read = checkDocument(std::string_view(digits, t.n), today, counties);
    if (read.added != DocVerdict::None || (read.verdict != Verdict::Valid && read.verdict != Verdict::ValidUpgraded))
        return false;
    d.type = read.type;
    std::memcpy(d.readAs, digits, t.n);
    d.readAsLength = static_cast<std::uint8_t>(t.n);
    d.readZero = zero;
    d.readOne = one;
    return true;
}

// The old card: three letters, the ISO 3166-1 alpha-3 nationality, and
// twelve digits. What the digits hold is not published as a rule that can
// be checked, so only the nationality is.
bool judgeOldCard(const Text &u, DocumentResult &d)
{
    if (u.n != 15 || !allDigits(u.c + 3, 12))
        return false;
    for (std::size_t i = 0; i < 3; ++i) {
        if (u.c[i] < 'A' || u.c[i] > 'Z')
            return false;
    }
    becomeOther(d, DocType::ForeignPermanentResidentOld, u);
    std::memcpy(d.nationalityCode, u.c, 3);
    d.nationality = nationalityByAlpha3(std::string_view(u.c, 3));
    d.verdict = Verdict::Valid;
    if (!d.nationality)
        d.added = DocVerdict::UnknownNationality;
    return true;
}

bool judgeLookAlike(const Text &u, DocumentResult &d)
{
    const LookAlike found = matchLookAlike(u.view());
    if (found.type == DocType::Unrecognised)
        return false;
    becomeOther(d, found.type, u);
    if (found.expectedCheck != 0) {
        d.verdict = Verdict::BadCheck;
        d.expectedCheck = found.expectedCheck;
    } else {
        d.added = DocVerdict::OtherDocument;
    }
    return true;
}

} // namespace

DocumentResult classifyDocument(std::string_view utf8, std::uint32_t today, const CountyCodes *counties,
                                const DeepResult &reading)
{
    DocumentResult d = fromReading(reading);
    if (!needsDocumentCheck(reading))
        return d;
    const Text t = normalise(utf8);
    if (readAsNumber(reading.verdict)) {
        if (t.n == 18 && !t.tooLong)
            judgeNumber18(t, d);
        return d;
    }
    if (t.tooLong || judgeMasked(t, d) || judgeLettersForDigits(t, today, counties, d))
        return d;
    const Text u = upperCased(t);
    if (!judgeOldCard(u, d))
        judgeLookAlike(u, d);
    return d;
}

DocumentResult checkDocument(std::string_view utf8, std::uint32_t today, const CountyCodes *counties)
{
    return classifyDocument(utf8, today, counties, deepCheck(utf8, today, counties));
}

} // namespace identity
