#pragma once
// What a number column's cell is read as beyond deepCheck, for the texts
// deepCheck alone does not decide: the number inside ="…", the document a
// text may be, and whether a number written with blanks inside is valid
// without them; then the notes and the region a document shows. The row
// loop reads its rare rows with these steps (a total row's test comes
// between the first two: it needs the row's other cells), and the checks
// of single texts and batches (cellcheck.h) read every text with them, so
// both give the same answers.

#include "identity/deepcheck.h"
#include "identity/documents.h"
#include "identity/notes.h"
#include "identity/outcome.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace listcheck {

class RegionNames;

// When id is ="…" (a number a spreadsheet exported as text): id becomes the
// text inside and r its reading. Returns whether it was one.
bool readTextFormula(std::string_view &id, identity::DeepResult &r, std::uint32_t today,
                     const identity::CountyCodes *counties);

// The document of id when r leaves it to be found (identity::
// needsDocumentCheck): into *document, returning true; false otherwise.
bool findDocument(std::string_view id, const identity::DeepResult &r, std::uint32_t today,
                  const identity::CountyCodes *counties, identity::DocumentResult *document);

// Whether id, needing attention as outcome, holds blanks inside and is
// valid without them: *compact is then the number without them.
bool validWithoutBlanks(std::string_view id, const identity::DeepResult &r, identity::Outcome outcome,
                        std::uint32_t today, const identity::CountyCodes *counties, std::string *compact);

// The notes of the cell itself (not its row's): ="…", how the number was
// read, the document's, the number without its blanks (compact, when not
// empty). The items are views into the arguments.
void addCellNotes(identity::NoteList &notes, bool textFormula, const identity::DeepResult &r,
                  const identity::DocumentResult *document, std::string_view compact);

// The one region a document other than a citizen's number shows, when its
// check character is right: the Hong Kong and Macao residence permits'
// province from the table, the Taiwan permit's fixed name, the 2023 card's
// issuing province. code is its six-digit code (0 and an empty name: none).
struct DocumentRegion {
    std::uint32_t code = 0;
    std::string_view name;
};
DocumentRegion documentRegion(const identity::DocumentResult &document, const RegionNames *regions);

} // namespace listcheck
