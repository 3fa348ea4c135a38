#include "identity/notes.h"

namespace identity {

void addDocumentNotes(NoteList &notes, const DocumentResult &d)
{
    if (d.added == DocVerdict::Masked) {
        if (!d.province && !d.nationality && d.visibleRegion == 0 && d.visibleBirthDate == 0) {
            notes.add(NoteCode::NothingVisible);
            return;
        }
        notes.add({.code = NoteCode::Visible,
                   .nationality = d.nationality,
                   .province = d.province,
                   .region = d.visibleRegion,
                   .date = d.visibleBirthDate});
        return;
    }

    const bool foreign = d.type == DocType::ForeignPermanentResident || d.type == DocType::ForeignPermanentResidentOld;
    if (foreign && d.nationality)
        notes.add({.code = NoteCode::Nationality, .nationality = d.nationality});
    else if (foreign && d.nationalityCode[0] != '\0' && d.added == DocVerdict::UnknownNationality)
        notes.add({.code = NoteCode::NationalityCode, .text = d.nationalityCode});
    if (d.type == DocType::ForeignPermanentResident && d.verdict == Verdict::UnknownRegion && d.provinceCode[0])
        notes.add({.code = NoteCode::ProvinceCode, .text = d.provinceCode});
    if (d.type == DocType::ForeignPermanentResidentOld)
        notes.add(NoteCode::OnlyNationality);
    if (d.readAsLength != 0) {
        const NoteCode code = d.readZero && d.readOne ? NoteCode::ReadAsZeroAndOne
            : d.readZero                              ? NoteCode::ReadAsZero
                                                      : NoteCode::ReadAsOne;
        notes.add({.code = code, .text = d.readAsView()});
    }
}

void addTextNotes(NoteList &notes, const DeepResult &r, const DocumentResult *d)
{
    const std::uint8_t read = d ? d->notes : r.notes;
    if (read & NoteTrimmed)
        notes.add(NoteCode::Trimmed);
    if (read & NoteNormalised)
        notes.add(NoteCode::Normalised);
    const bool badCheck =
        d ? d->added == DocVerdict::None && d->verdict == Verdict::BadCheck : r.verdict == Verdict::BadCheck;
    if (badCheck)
        notes.add({.code = NoteCode::CheckShouldBe, .character = d ? d->expectedCheck : r.expectedCheck});
    if (d)
        addDocumentNotes(notes, *d);
    if (r.spreadsheetDigits > 0)
        notes.add({.code = NoteCode::SpreadsheetLeft, .count = r.spreadsheetLost, .text = r.spreadsheetView()});
}

} // namespace identity
