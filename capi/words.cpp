// The words for the enums, from the engine's one table a language. The
// enums' values are the engine's, in the same order (static_asserts below).
#include "quvexa/quvexa.h"

#include "errors.h"

#include "identity/words.h"
#include "listcheck/check/columns.h"

#include <string>
#include <string_view>

namespace {

static_assert(QUVEXA_VERDICT_COUNT == identity::kOutcomeCount);
static_assert(QUVEXA_UNKNOWN_NATIONALITY == static_cast<int>(identity::Outcome::UnknownNationality));
static_assert(QUVEXA_SPREADSHEET_DAMAGED == static_cast<int>(identity::Outcome::SpreadsheetDamaged));
static_assert(QUVEXA_OTHER_DOCUMENT == static_cast<int>(identity::Outcome::OtherDocument));
static_assert(QUVEXA_DOC_TYPE_COUNT == identity::kDocTypeCount);
static_assert(QUVEXA_SOCIAL_CREDIT_CODE == static_cast<int>(identity::DocType::SocialCreditCode));
static_assert(QUVEXA_FOREIGN_PERMANENT_RESIDENT_OLD
              == static_cast<int>(identity::DocType::ForeignPermanentResidentOld));
static_assert(QUVEXA_COLUMN_COUNT == listcheck::kColumnCount);
static_assert(QUVEXA_COLUMN_AGE == static_cast<int>(listcheck::Column::Age));
static_assert(QUVEXA_COLUMN_DUPLICATE == static_cast<int>(listcheck::Column::Duplicate));
static_assert(QUVEXA_NOTE_CODE_COUNT == identity::kNoteCodeCount);
static_assert(QUVEXA_NOTE_WITHOUT_BLANKS == static_cast<int>(identity::NoteCode::WithoutBlanks));
static_assert(QUVEXA_NOTE_VISIBLE == static_cast<int>(identity::NoteCode::Visible));
static_assert(QUVEXA_NOTE_SPREADSHEET_LEFT == static_cast<int>(identity::NoteCode::SpreadsheetLeft));

bool known(quvexa_language language) { return language == QUVEXA_CHINESE || language == QUVEXA_ENGLISH; }

const identity::Words &wordsIn(quvexa_language language)
{
    return identity::words(language == QUVEXA_ENGLISH ? identity::Language::English : identity::Language::Chinese);
}

// The words are views into static NUL-terminated literals.
const char *text(std::string_view word) { return word.empty() ? "" : word.data(); }

} // namespace

extern "C" {

const char *quvexa_verdict_word(quvexa_verdict verdict, quvexa_language language)
{
    if (!known(language) || verdict < 0 || verdict >= QUVEXA_VERDICT_COUNT)
        return "";
    return text(identity::word(wordsIn(language), static_cast<identity::Outcome>(verdict)));
}

const char *quvexa_doc_type_word(quvexa_doc_type type, quvexa_language language)
{
    if (!known(language) || type < 0 || type >= QUVEXA_DOC_TYPE_COUNT)
        return "";
    return text(identity::word(wordsIn(language), static_cast<identity::DocType>(type)));
}

const char *quvexa_sex_word(quvexa_sex sex, quvexa_language language)
{
    if (!known(language) || (sex != QUVEXA_MALE && sex != QUVEXA_FEMALE))
        return "";
    return text(identity::sexWord(wordsIn(language), sex == QUVEXA_MALE));
}

const char *quvexa_note_word(quvexa_note_code code, quvexa_language language)
{
    if (!known(language) || code < 0 || code >= QUVEXA_NOTE_CODE_COUNT)
        return "";
    return text(identity::word(wordsIn(language), static_cast<identity::NoteCode>(code)));
}

const char *quvexa_column_header(quvexa_column column, quvexa_language language)
{
    if (!known(language) || column < 0 || column >= QUVEXA_COLUMN_COUNT)
        return "";
    return text(listcheck::columnHeader(listcheck::kColumns[static_cast<std::size_t>(column)],
                                        language == QUVEXA_ENGLISH ? identity::Language::English
                                                                   : identity::Language::Chinese));
}

size_t quvexa_duplicate_text(int64_t row, quvexa_language language, char *buffer, size_t size)
{
    const identity::Around &around = wordsIn(language).duplicate;
    std::string text(around.before);
    text += std::to_string(row);
    text += around.after;
    return capi::copyText(text, buffer, size);
}

} // extern "C"
