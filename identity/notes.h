#pragma once
// The notes of a checked text as codes with their values: how it was read,
// the check character it calls for, the document's particulars, what a
// spreadsheet left of it, and what the list check says of its row. The
// words are the words module's (identity/words.h); the values here are
// views into the results they were made from, which must outlive them.

#include "identity/deepcheck.h"
#include "identity/documents.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace identity {

enum class NoteCode : std::uint8_t {
    // The row's, noted by the list check.
    MissingColumn,
    UnterminatedQuote,
    Undecodable,
    LongRow,     // written as it is, not checked
    ExtraFields, // fields past the header's, written after the appended columns
    NulByte,     // written as U+FFFD
    // How the text was read.
    TextFormula, // the number inside ="…", as spreadsheets export a number kept as text
    Trimmed,
    Normalised,
    CheckShouldBe,   // character
    SpreadsheetLeft, // text: the digits; count: how many of them stand for digits lost
    // The document's.
    Nationality,      // nationality
    NationalityCode,  // text: the code as written, no ISO 3166-1 code
    ProvinceCode,     // text: the issuing province's code as written, unknown
    OnlyNationality,  // the old card: only the nationality can be checked
    ReadAsZero,       // text: the number with O or o read as 0
    ReadAsOne,        // text: the number with I or l read as 1
    ReadAsZeroAndOne, // text: both
    Visible,          // a masked number: province, nationality, region, date, each where given
    NothingVisible,
    // The list check's, for a number written with blanks inside.
    WithoutBlanks, // text: the number with them taken out, which is valid
};
constexpr int kNoteCodeCount = 21;
static_assert(static_cast<int>(NoteCode::WithoutBlanks) == kNoteCodeCount - 1);

struct NoteItem {
    NoteCode code = NoteCode::MissingColumn;
    char character = 0;
    std::uint8_t count = 0;
    std::string_view text = {};
    const Nationality *nationality = nullptr;
    const Province *province = nullptr;
    std::uint32_t region = 0; // six digits; 0: none
    std::uint32_t date = 0;   // yyyymmdd; 0: none
};

// A row's notes in the order they are written. No code comes twice, so
// there is room for all without allocating.
class NoteList {
public:
    void add(const NoteItem &item)
    {
        if (m_size < m_items.size())
            m_items[m_size++] = item;
    }
    void add(NoteCode code) { add(NoteItem{.code = code}); }
    bool empty() const { return m_size == 0; }
    std::span<const NoteItem> items() const { return {m_items.data(), m_size}; }

private:
    std::array<NoteItem, kNoteCodeCount> m_items{};
    std::size_t m_size = 0;
};

// Adds the document's notes (nationality, codes not known, letters read as
// digits, what a masked number shows). The check character a BadCheck calls
// for is left to addTextNotes, as for citizen numbers.
void addDocumentNotes(NoteList &notes, const DocumentResult &document);

inline NoteList documentNotes(const DocumentResult &document)
{
    NoteList notes;
    addDocumentNotes(notes, document);
    return notes;
}

// Adds the notes of a text deepCheck read as reading, and, when it needed
// one, found document of: trimmed, normalised, the check character called
// for, the document's, what a spreadsheet left.
void addTextNotes(NoteList &notes, const DeepResult &reading, const DocumentResult *document);

// Whether addTextNotes would add nothing for a text deepCheck alone
// decided: the common case, three compares.
inline bool quietText(const DeepResult &reading)
{
    return reading.notes == NoteNone && reading.verdict != Verdict::BadCheck && reading.spreadsheetDigits == 0;
}

} // namespace identity
