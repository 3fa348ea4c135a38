/*
 * Implements the steps that read a cell beyond deepCheck: unwrapping a spreadsheet's ="…" text,
 * classifying a document, trying the text without its blanks, gathering the cell's notes and
 * choosing the one region a document shows. Each is a free function over the reading it is given
 * and holds no state, so a caller runs them in sequence and feeds each result to the next.
 */
#include "listcheck/check/cellreading.h"

#include "identity/outcome.h"
#include "listcheck/check/cellvalues.h"
#include "listcheck/check/regionnames.h"

namespace listcheck {

bool readTextFormula(std::string_view &id, identity::DeepResult &r, std::uint32_t today,
                     const identity::CountyCodes *counties)
{
    // An empty inner text, whether from a text that is no formula or from a bare ="", leaves id
    // and r as they were.
    const std::string_view inner = textFormula(id);
    if (inner.empty())
        return false;
    id = inner;
    r = identity::deepCheck(id, today, counties);
    return true;
}

bool findDocument(std::string_view id, const identity::DeepResult &r, std::uint32_t today,
                  const identity::CountyCodes *counties, identity::DocumentResult *document)
{
    // The test is repeated here, so a caller that skips it still gets false and an untouched
    // *document.
    if (!identity::needsDocumentCheck(r))
        return false;
    *document = identity::classifyDocument(id, today, counties, r);
    return true;
}

bool validWithoutBlanks(std::string_view id, const identity::DeepResult &r, identity::Outcome outcome,
                        std::uint32_t today, const identity::CountyCodes *counties, std::string *compact)
{
    // Evaluated left to right: a blank text or one needing no attention stops before anything is
    // copied, a false withoutBlanks means there was no blank inside, and only then is the
    // compacted text checked again by deepCheck.
    return identity::needsAttention(outcome) && r.verdict != identity::Verdict::Blank && withoutBlanks(id, *compact)
        && !identity::needsAttention(identity::outcomeOf(identity::deepCheck(*compact, today, counties).verdict));
}

void addCellNotes(identity::NoteList &notes, bool textFormula, const identity::DeepResult &r,
                  const identity::DocumentResult *document, std::string_view compact)
{
    // The ="…" note comes first, then the reading's and the document's notes, and the compacted
    // number comes last.
    if (textFormula)
        notes.add(identity::NoteCode::TextFormula);
    identity::addTextNotes(notes, r, document);
    if (!compact.empty())
        notes.add({.code = identity::NoteCode::WithoutBlanks, .text = compact});
}

DocumentRegion documentRegion(const identity::DocumentResult &d, const RegionNames *regions)
{
    // Without a number there is no code to take a province from, whatever the type.
    if (!d.reading.hasNumber)
        return {};
    const std::uint32_t province = identity::core::provinceKey(d.reading.countyCode());
    switch (d.type) {
    case identity::DocType::HkMacaoResidencePermit:
        // With no region table, a Hong Kong and Macao permit gets no region.
        return regions ? DocumentRegion{province, regions->name(province)} : DocumentRegion{};
    case identity::DocType::TaiwanResidencePermit:
        return {province, identity::docTypeInfo(d.type).regionName};
    case identity::DocType::ForeignPermanentResident:
        // The card's province code is scaled by 10000 to six digits; for example, 44 gives 440000.
        return d.province ? DocumentRegion{static_cast<std::uint32_t>(d.province->code) * 10000u, d.province->name}
                          : DocumentRegion{};
    default:
        return {};
    }
}

} // namespace listcheck
