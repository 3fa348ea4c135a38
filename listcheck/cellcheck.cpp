/*
 * Checks one text of a number column the way the list check does and fills a CheckedCell with
 * typed values, and keeps the table that finds duplicate persons. CellChecker owns the region
 * names. When it is built, it caches the province, city and county names of every table row. check
 * first calls judge, which runs deepCheck and, only for texts that deepCheck leaves undecided or
 * blank, the ="…" and document steps. check then fills in regions, birth date, sex and age from
 * that reading. FirstSeen wraps a DuplicateTable keyed by personKey.
 */
#include "listcheck/cellcheck.h"

#include "identity/age.h"
#include "listcheck/check/cellreading.h"
#include "listcheck/check/duplicates.h"
#include "listcheck/check/regionnames.h"

namespace listcheck {

identity::NoteList CheckedCell::notes() const
{
    identity::NoteList list;
    // The document is passed only when hasDocument is set, because judge does not clear the
    // document left in a reused cell.
    addCellNotes(list, textFormula, reading, hasDocument ? &document : nullptr, compact);
    return list;
}

std::unique_ptr<CellChecker> CellChecker::open(const QString &dbFile, QString *error)
{
    // An empty path chooses the built-in national table; when the file cannot be opened, the
    // message is left in *error and nullptr is returned.
    std::unique_ptr<RegionNames> regions = dbFile.isEmpty() ? RegionNames::bundled() : RegionNames::open(dbFile, error);
    if (!regions)
        return nullptr;
    return std::unique_ptr<CellChecker>(new CellChecker(std::move(regions)));
}

CellChecker::CellChecker(std::unique_ptr<RegionNames> regions) : m_regions(std::move(regions))
{
    const region::RegionTable &table = m_regions->table();
    // There is one entry per table row, in row order, so the regionIndex that check gets from
    // table().indexOf indexes this vector directly.
    m_namesByIndex.resize(static_cast<std::size_t>(table.size()));
    for (qsizetype i = 0; i < table.size(); ++i) {
        const std::uint32_t county = table.codeAt(i);
        // The names are views into m_regions, which this checker owns, so they stay valid for the
        // checker's whole life.
        m_namesByIndex[static_cast<std::size_t>(i)] = {m_regions->name(identity::core::provinceKey(county)),
                                                       m_regions->name(identity::core::cityKey(county)),
                                                       m_regions->name(county)};
    }
}

// Returns 0 when there is no number; FirstSeen::see must not be given 0.
std::uint64_t CheckedCell::personKey() const { return reading.hasNumber ? duplicateKey(reading.number) : 0; }

CellChecker::~CellChecker() = default;

void CellChecker::judge(std::string_view id, std::uint32_t today, CheckedCell *c) const
{
    const RegionNames *const regions = m_regions.get();
    // Each field judge decides is reset here because the cell's storage is reused between calls;
    // regions, birth date, sex and age keep their old values.
    c->reading = identity::deepCheck(id, today, regions);
    c->textFormula = false;
    c->hasDocument = false;
    c->compact.clear();
    // The steps of a list's rare rows, for the texts deepCheck alone does
    // not decide (most are decided by it).
    if (identity::needsDocumentCheck(c->reading) || c->reading.verdict == identity::Verdict::Blank) {
        // readTextFormula may replace id with the text inside ="…" and the reading with that
        // text's reading, so findDocument then works on the inner text.
        c->textFormula = readTextFormula(id, c->reading, today, regions);
        c->hasDocument = findDocument(id, c->reading, today, regions, &c->document);
    }
    const identity::DeepResult &r = c->reading;
    // A found document decides the outcome and type; otherwise they come from deepCheck's verdict.
    c->outcome = c->hasDocument ? identity::outcomeOf(c->document) : identity::outcomeOf(r.verdict);
    c->type = c->hasDocument ? c->document.type : identity::plainDocType(r);
    // withoutBlanks may already have written into compact when validWithoutBlanks answers false,
    // hence the clear.
    if (!validWithoutBlanks(id, r, c->outcome, today, regions, &c->compact))
        c->compact.clear();
}

void CellChecker::check(std::string_view id, std::uint32_t today, std::uint32_t ageOn, CheckedCell *c) const
{
    judge(id, today, c);
    const RegionNames *const regions = m_regions.get();
    const identity::DeepResult &r = c->reading;
    // Regions, birth date and sex come from the document's reading when there is one, else from
    // deepCheck's.
    const identity::DeepResult &shown = c->hasDocument ? c->document.reading : r;
    c->regions = {};
    c->regionIndex = -1;
    // Any other document shows at most one region, put in the province slot, and regionIndex stays
    // -1.
    if (c->type != identity::DocType::Citizen && c->type != identity::DocType::Unrecognised) {
        const DocumentRegion region = documentRegion(c->document, regions);
        c->regions[0] = {region.code, region.name};
    } else if (shown.hasNumber) {
        const std::uint32_t county = shown.countyCode();
        const std::uint32_t codes[3] = {identity::core::provinceKey(county), identity::core::cityKey(county), county};
        // A county found in the table takes its three names from the cache; otherwise each code is
        // looked up on its own.
        c->regionIndex = regions->table().indexOf(county);
        for (std::size_t i = 0; i < 3; ++i)
            c->regions[i] = {codes[i],
                             c->regionIndex >= 0 ? m_namesByIndex[static_cast<std::size_t>(c->regionIndex)][i]
                                                 : regions->name(codes[i])};
    }
    c->birthDate = shown.birthDate;
    c->sexKnown = c->hasDocument ? c->document.sexKnown() : r.hasNumber;
    // male stays false whenever the sex is not known.
    c->male = c->sexKnown && shown.male();
    // As the list's 年龄 column: from deepCheck's reading of the text.
    c->age = ageOn != 0 && r.birthDate != 0 ? identity::completedYears(r.birthDate, ageOn) : -1;
}

std::size_t CellChecker::regionCount() const { return static_cast<std::size_t>(m_regions->table().size()); }

CellRegion CellChecker::regionAt(std::size_t index) const
{
    // index must be below regionCount().
    const std::uint32_t code = m_regions->table().codeAt(static_cast<qsizetype>(index));
    return {code, m_regions->name(code)};
}

FirstSeen::FirstSeen(std::size_t expected) : m_table(std::make_unique<DuplicateTable>(expected)) {}

FirstSeen::~FirstSeen() = default;

std::uint64_t FirstSeen::see(std::uint64_t key, std::uint64_t row, bool *secondTime)
{
    // secondTime may be null when the caller only wants the first row.
    const DuplicateTable::Seen seen = m_table->see(key, row);
    if (secondTime)
        *secondTime = seen.secondTime;
    return seen.firstRow;
}

} // namespace listcheck
