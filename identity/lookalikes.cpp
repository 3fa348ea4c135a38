#include "identity/lookalikes.h"

#include "identity/numbercore.h"

#include <algorithm>
#include <array>

namespace identity {
namespace {

using core::isDigit;
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool allDigits(std::string_view s) { return core::allDigits(s.data(), s.size()); }

// Hong Kong identity card: one or two letters, six digits, then a check
// character 0-9 or A, usually in parentheses. The check makes the weighted
// sum (weights 9 down to 1) of the eight positions a multiple of 11; a
// one-letter prefix counts as a space (36) before the letter, A-Z as 10-35,
// the check character A as 10.
LookAlike matchHongKong(std::string_view t)
{
    const std::size_t letters = !t.empty() && isUpper(t[0]) ? (t.size() > 1 && isUpper(t[1]) ? 2 : 1) : 0;
    if (letters == 0)
        return {};
    const std::string_view digits = t.substr(letters, 6);
    const std::string_view check = t.substr(std::min(t.size(), letters + 6));
    if (digits.size() != 6 || !allDigits(digits))
        return {};
    char given;
    if (check.size() == 1)
        given = check[0];
    else if (check.size() == 3 && check[0] == '(' && check[2] == ')')
        given = check[1];
    else
        return {};
    if (!isDigit(given) && given != 'A')
        return {};

    int sum = (letters == 2 ? t[0] - 'A' + 10 : 36) * 9 + (t[letters - 1] - 'A' + 10) * 8;
    for (std::size_t i = 0; i < 6; ++i)
        sum += (digits[i] - '0') * static_cast<int>(7 - i);
    const int value = (11 - sum % 11) % 11;
    const char expected = value == 10 ? 'A' : static_cast<char>('0' + value);
    return {DocType::HongKongId, given == expected ? '\0' : expected};
}

// Macao identity card: 1, 5 or 7, six digits and a digit in parentheses.
// No check rule is published: the shape only.
LookAlike matchMacao(std::string_view t)
{
    if (t.size() == 10 && (t[0] == '1' || t[0] == '5' || t[0] == '7') && allDigits(t.substr(1, 6)) && t[7] == '('
        && isDigit(t[8]) && t[9] == ')')
        return {DocType::MacaoId, 0};
    return {};
}

// Taiwan identity card: a letter for the place of first registration, 1
// (male) or 2 (female), seven digits and a check digit. The letter counts as
// two digits (A=10 ... with I=34, O=35, W=32, Z=33 out of order); with weights
// 1, 9, 8, ..., 1, 1 the sum over all eleven digits is a multiple of 10.
LookAlike matchTaiwan(std::string_view t)
{
    if (t.size() != 10 || !isUpper(t[0]) || (t[1] != '1' && t[1] != '2') || !allDigits(t.substr(2)))
        return {};
    static constexpr std::array<int, 26> kLetters = {10, 11, 12, 13, 14, 15, 16, 17, 34, 18, 19, 20, 21,
                                                     22, 35, 23, 24, 25, 26, 27, 28, 29, 32, 30, 31, 33};
    const int letter = kLetters[static_cast<std::size_t>(t[0] - 'A')];
    int sum = letter / 10 + letter % 10 * 9;
    for (std::size_t i = 1; i < 9; ++i)
        sum += (t[i] - '0') * static_cast<int>(9 - i);
    const char expected = static_cast<char>('0' + (10 - sum % 10) % 10);
    return {DocType::TaiwanId, t[9] == expected ? '\0' : expected};
}

// Mainland travel permit of Hong Kong (H) and Macao (M) residents: the
// letter and the holder's eight-digit lifelong number, in the older form
// followed by two digits counting the renewals.
LookAlike matchHkMacaoPermit(std::string_view t)
{
    if ((t.size() == 9 || t.size() == 11) && (t[0] == 'H' || t[0] == 'M') && allDigits(t.substr(1)))
        return {DocType::HkMacaoTravelPermit, 0};
    return {};
}

// Mainland travel permit of Taiwan residents: the eight-digit lifelong
// number; the older booklets add two digits counting the issues and the
// issuing office's code, a letter or digit, often in parentheses.
LookAlike matchTaiwanPermit(std::string_view t)
{
    if (t.size() < 8 || !allDigits(t.substr(0, std::min<std::size_t>(t.size(), 10))))
        return {};
    const std::string_view office = t.size() > 10 ? t.substr(10) : std::string_view();
    const auto officeCode = [](char c) { return isDigit(c) || isUpper(c); };
    if (t.size() == 8 || t.size() == 10 || (t.size() == 11 && isUpper(office[0]))
        || (t.size() == 13 && office[0] == '(' && officeCode(office[1]) && office[2] == ')'))
        return {DocType::TaiwanTravelPermit, 0};
    return {};
}

// Chinese ordinary passport: G and eight digits (before the electronic
// passport), E and eight digits, and since April 2017 E, a letter other than
// I and O, and seven digits.
LookAlike matchPassport(std::string_view t)
{
    if (t.size() != 9)
        return {};
    if ((t[0] == 'G' || t[0] == 'E') && allDigits(t.substr(1)))
        return {DocType::ChinesePassport, 0};
    if (t[0] == 'E' && isUpper(t[1]) && t[1] != 'I' && t[1] != 'O' && allDigits(t.substr(2)))
        return {DocType::ChinesePassport, 0};
    return {};
}

// The 31 characters of a social credit code (no I, O, S, V, Z), in the
// order of their values.
constexpr std::string_view kCreditCharacters = "0123456789ABCDEFGHJKLMNPQRTUWXY";

int creditValue(char c)
{
    const std::size_t at = kCreditCharacters.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// Unified social credit code: registration authority, kind of organisation,
// the six-digit region code of the registering office, the nine-character
// organisation code and a check character. A code whose first 17
// characters are digits is left to the caller: it is shaped like an
// identity number. A wrong check character is reported only when the text
// is no identity number with one stray character (at most one letter among
// the first 17, a digit or X last): such a text is far more often a citizen
// number mistyped than a code, and keeps the citizen number's verdict.
LookAlike matchSocialCredit(std::string_view t)
{
    if (t.size() != 18 || !allDigits(t.substr(2, 6)))
        return {};
    int letters = 0; // among the first 17
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (creditValue(t[i]) < 0)
            return {};
        if (i < 17 && !isDigit(t[i]))
            ++letters;
    }
    const bool numberLast = isDigit(t[17]) || t[17] == 'X';
    if (letters == 0 && numberLast)
        return {};
    const char expected = socialCreditCheckCharacter(t.substr(0, 17));
    if (expected == t[17])
        return {DocType::SocialCreditCode, 0};
    if (letters <= 1 && numberLast)
        return {};
    return {DocType::SocialCreditCode, expected};
}

} // namespace

char socialCreditCheckCharacter(std::string_view first17)
{
    // Weights 3^(i-1) mod 31; the check value brings the sum to a multiple of 31.
    static constexpr std::array<int, 17> kWeights = {1, 3, 9, 27, 19, 26, 16, 17, 20, 29, 25, 13, 8, 24, 10, 30, 28};
    if (first17.size() != 17)
        return 0;
    int sum = 0;
    for (std::size_t i = 0; i < 17; ++i) {
        const int v = creditValue(first17[i]);
        if (v < 0)
            return 0;
        sum += v * kWeights[i];
    }
    return kCreditCharacters[static_cast<std::size_t>((31 - sum % 31) % 31)];
}

LookAlike matchLookAlike(std::string_view text)
{
    // The passport before the Hong Kong card: "EA1234567" has both shapes,
    // and passports of that form are the far more common.
    for (auto match : {matchPassport, matchHongKong, matchMacao, matchTaiwan, matchHkMacaoPermit, matchTaiwanPermit,
                       matchSocialCredit}) {
        const LookAlike found = match(text);
        if (found.type != DocType::Unrecognised)
            return found;
    }
    return {};
}

} // namespace identity
