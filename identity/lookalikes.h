#pragma once
// Documents a clerk finds in a column of identity numbers that are not
// numbered like one: Hong Kong, Macao and Taiwan identity cards, the
// mainland travel permits of Hong Kong, Macao and Taiwan residents, Chinese
// passports and the unified social credit codes of organisations. Each is
// known by its shape; where the document has a published check character,
// it is computed.
//
// Texts here are already trimmed, converted from full-width forms and
// upper-cased.

#include "identity/documenttypes.h"

#include <string_view>

namespace identity {

struct LookAlike {
    DocType type = DocType::Unrecognised;
    // The check character the document's rule calls for when the text's
    // own is wrong; 0 when it is right or the document has none.
    char expectedCheck = 0;
};

// The look-alike whose shape the text has. A social credit code is not
// matched here when it could be a number of digits (see matchSocialCredit).
LookAlike matchLookAlike(std::string_view text);

// The check character of a unified social credit code (ISO 7064 MOD 31-3
// over the first 17 characters), or 0 when one of them is not in the
// code's character set.
char socialCreditCheckCharacter(std::string_view first17);

} // namespace identity
