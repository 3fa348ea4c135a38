#pragma once
// What a checked text is counted and shown as: the citizen number's
// verdict, or the one a document adds in its place. A run's counts are kept
// by it, and whether a row needs attention is asked of it, never of its word.

#include "identity/deepcheck.h"
#include "identity/documents.h"

#include <cstdint>

namespace identity {

// Verdict's values, in its order, then DocVerdict's without None: the order
// the counts of a run are listed in. Defined from the two, so that a
// Verdict converts by its value.
enum class Outcome : std::uint8_t {
    Valid = static_cast<std::uint8_t>(Verdict::Valid),
    ValidUpgraded = static_cast<std::uint8_t>(Verdict::ValidUpgraded),
    Blank = static_cast<std::uint8_t>(Verdict::Blank),
    BadLength = static_cast<std::uint8_t>(Verdict::BadLength),
    BadCharacter = static_cast<std::uint8_t>(Verdict::BadCharacter),
    LowercaseX = static_cast<std::uint8_t>(Verdict::LowercaseX),
    BadCheck = static_cast<std::uint8_t>(Verdict::BadCheck),
    BadDate = static_cast<std::uint8_t>(Verdict::BadDate),
    FutureDate = static_cast<std::uint8_t>(Verdict::FutureDate),
    UnknownRegion = static_cast<std::uint8_t>(Verdict::UnknownRegion),
    SpreadsheetDamaged = static_cast<std::uint8_t>(Verdict::SpreadsheetDamaged),
    OtherDocument = kVerdictCount + static_cast<std::uint8_t>(DocVerdict::OtherDocument) - 1,
    Masked = kVerdictCount + static_cast<std::uint8_t>(DocVerdict::Masked) - 1,
    UnknownNationality = kVerdictCount + static_cast<std::uint8_t>(DocVerdict::UnknownNationality) - 1,
};
constexpr int kOutcomeCount = kVerdictCount + kDocVerdictCount - 1;
static_assert(static_cast<int>(Outcome::UnknownNationality) == kOutcomeCount - 1);

constexpr Outcome outcomeOf(Verdict verdict) { return static_cast<Outcome>(verdict); }

// A verdict a document adds (not None).
constexpr Outcome outcomeOf(DocVerdict added)
{
    return static_cast<Outcome>(kVerdictCount + static_cast<int>(added) - 1);
}

// added's outcome when it has one, else verdict's.
constexpr Outcome outcomeOf(DocVerdict added, Verdict verdict)
{
    return added == DocVerdict::None ? outcomeOf(verdict) : outcomeOf(added);
}

constexpr Outcome outcomeOf(const DocumentResult &result) { return outcomeOf(result.added, result.verdict); }

// Anything but a valid number: the rows a clerk must look at.
constexpr bool needsAttention(Outcome outcome)
{
    return outcome != Outcome::Valid && outcome != Outcome::ValidUpgraded;
}

} // namespace identity
