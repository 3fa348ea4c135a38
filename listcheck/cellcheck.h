#pragma once
// One text of a number column checked as a list check checks it, as typed
// values: the verdict and document type, the 18-character number, the
// region codes and names, birth date, sex, age, the notes, and the key a
// person is known by among duplicates. For callers that hold their texts
// one at a time (the C library and what is built on it) rather than in a
// file. A text alone is not a row: nothing here knows a row's other cells
// (a total row's label, the row's own sex and birth date).

#include "identity/deepcheck.h"
#include "identity/documents.h"
#include "identity/notes.h"
#include "identity/outcome.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace listcheck {

class RegionNames;
class DuplicateTable;

struct CellRegion {
    std::uint32_t code = 0; // six digits (110000); 0: none
    std::string_view name;  // UTF-8; empty when there is none
};

struct CheckedCell {
    identity::Outcome outcome = identity::Outcome::Blank;
    identity::DocType type = identity::DocType::Unrecognised;
    // Province, city and county: all three for a citizen's number whose
    // check character is right; a permit or the 2023 card shows a province.
    std::array<CellRegion, 3> regions{};
    std::uint32_t birthDate = 0; // yyyymmdd; 0: none
    bool sexKnown = false;       // the number's rules say position 17 carries the sex
    bool male = false;
    int age = -1;                  // completed years on the day asked for; -1: none
    std::int32_t regionIndex = -1; // the county's row in the table (CellChecker::regionAt); -1: none

    // How it was read, which number(), the notes and the above come from.
    identity::DeepResult reading;
    identity::DocumentResult document; // when hasDocument
    bool hasDocument = false;
    bool textFormula = false;
    std::string compact; // the number without its blanks, when valid so; else empty

    bool valid() const { return !identity::needsAttention(outcome); }
    // Whether notes() has anything: most texts have no notes.
    bool hasNotes() const { return textFormula || hasDocument || !compact.empty() || !identity::quietText(reading); }
    // The key the person is known by, for FirstSeen; 0: no number to know
    // the person by.
    std::uint64_t personKey() const;
    // The 18-character number, or empty.
    std::string_view number() const { return (hasDocument ? document.reading : reading).numberView(); }
    // The notes column's items, in order: views into this cell, valid while
    // it is alive and unchanged.
    identity::NoteList notes() const;
};

class CellChecker {
public:
    // On the region database at dbFile, or on the national table built into
    // the program when dbFile is empty. nullptr and *error when the file
    // cannot be read.
    static std::unique_ptr<CellChecker> open(const QString &dbFile, QString *error);
    ~CellChecker();
    CellChecker(const CellChecker &) = delete;
    CellChecker &operator=(const CellChecker &) = delete;

    // Checks utf8 into *cell (its storage reused). today and ageOn are
    // yyyymmdd; ageOn 0: no age. Safe from many threads at once.
    void check(std::string_view utf8, std::uint32_t today, std::uint32_t ageOn, CheckedCell *cell) const;
    // Only what the text is: outcome, type, number() and the notes; the
    // regions, birth date, sex and age are left as they were. For filters
    // and indexes, which ask millions of texts no more.
    void judge(std::string_view utf8, std::uint32_t today, CheckedCell *cell) const;

    // The table's rows: their number, and each one's code and name.
    std::size_t regionCount() const;
    CellRegion regionAt(std::size_t index) const;

private:
    explicit CellChecker(std::unique_ptr<RegionNames> regions);
    std::unique_ptr<RegionNames> m_regions;
    // Province, city and county names by the county's row: one look-up a
    // text instead of three.
    std::vector<std::array<std::string_view, 3>> m_namesByIndex;
};

// The first row of each person among rows seen in order: the table the list
// check finds duplicates with. From one thread at a time.
class FirstSeen {
public:
    // expected: about how many keys will be seen (0: not known).
    explicit FirstSeen(std::size_t expected);
    ~FirstSeen();
    FirstSeen(const FirstSeen &) = delete;
    FirstSeen &operator=(const FirstSeen &) = delete;

    // key: CheckedCell::personKey() (not 0); row: 1 to 2^37 - 1. Returns the
    // row the key was first seen on, or 0 when this is its first time;
    // *secondTime: this is its second time.
    std::uint64_t see(std::uint64_t key, std::uint64_t row, bool *secondTime);

private:
    std::unique_ptr<DuplicateTable> m_table;
};

} // namespace listcheck
