/*
 * Converts the engine's checked cells into the C structs. fillRow packs a cell into a compact
 * quvexa_row and takes the name ids from the checker. noteItems copies the cell's note items into
 * fixed quvexa_note slots, and fillResult expands a row and its notes into a quvexa_result.
 * notesText rebuilds an engine NoteList from such C notes to write the notes column's text.
 */
#include "results.h"

#include "errors.h"

#include "identity/nationalities.h"
#include "identity/provinces.h"
#include "identity/words.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace capi {

std::uint32_t noteItems(const listcheck::CheckedCell &cell, quvexa_note *notes)
{
    if (!cell.hasNotes())
        return 0;
    const identity::NoteList list = cell.notes();
    std::uint32_t n = 0;
    for (const identity::NoteItem &item : list.items()) {
        // At most QUVEXA_MAX_NOTES items are written; any further ones are dropped, and the
        // returned count stops there.
        if (n == QUVEXA_MAX_NOTES)
            break;
        quvexa_note &note = notes[n++];
        // Zeroed first, so the fields that an item's code does not use read as 0 or an empty
        // string.
        std::memset(&note, 0, sizeof note);
        note.code = static_cast<quvexa_note_code>(item.code);
        note.character = item.character;
        note.count = item.count;
        if (item.nationality)
            std::memcpy(note.nationality, item.nationality->alpha3, sizeof note.nationality);
        note.province = item.province ? static_cast<std::uint8_t>(item.province->code) : 0;
        note.region = item.region;
        note.date = item.date;
        // The longest text is a number with full-width digits: 54 bytes.
        copyText(item.text, note.text, sizeof note.text);
    }
    return n;
}

void fillRow(const quvexa_checker &checker, const listcheck::CheckedCell &cell, quvexa_row *row)
{
    // duplicate_of and has_notes are given their "none" values here, and nothing in this function
    // changes them.
    row->duplicate_of = -1;
    const std::string_view number = cell.number();
    // Only a number of exactly 18 bytes is copied. Anything else leaves all 18 bytes zero, which
    // fillResult reads as no number.
    if (number.size() == sizeof row->number)
        std::memcpy(row->number, number.data(), sizeof row->number);
    else
        std::memset(row->number, 0, sizeof row->number);
    row->has_notes = 0;
    row->reserved = 0;
    row->verdict = static_cast<std::uint8_t>(cell.outcome);
    row->doc_type = static_cast<std::uint8_t>(cell.type);
    row->sex = static_cast<std::uint8_t>(!cell.sexKnown ? QUVEXA_SEX_UNKNOWN : cell.male ? QUVEXA_MALE : QUVEXA_FEMALE);
    row->age = static_cast<std::int16_t>(cell.age);
    row->birth_date = cell.birthDate;
    row->province_code = cell.regions[0].code;
    row->city_code = cell.regions[1].code;
    row->county_code = cell.regions[2].code;
    // A county row of the table gives all three ids from idsOfCounty in one look-up. Otherwise
    // each region's name is looked up through nameId.
    if (cell.regionIndex >= 0) {
        const std::array<std::uint32_t, 3> &ids = checker.idsOfCounty[static_cast<std::size_t>(cell.regionIndex)];
        row->province_name = ids[0];
        row->city_name = ids[1];
        row->county_name = ids[2];
    } else {
        row->province_name = checker.nameId(cell.regions[0]);
        row->city_name = checker.nameId(cell.regions[1]);
        row->county_name = checker.nameId(cell.regions[2]);
    }
}

void fillResult(const quvexa_row &row, const quvexa_note *notes, std::uint32_t noteCount, quvexa_result *result)
{
    // Field by field: the notes' room (two kilobytes) is left as it is past
    // note_count, which costs a single check more than the check itself.
    result->verdict = static_cast<quvexa_verdict>(row.verdict);
    result->doc_type = static_cast<quvexa_doc_type>(row.doc_type);
    result->valid = row.verdict == QUVEXA_VALID || row.verdict == QUVEXA_VALID_UPGRADED;
    // The row's number has no NUL terminator. With a number, 18 bytes are copied and number[18]
    // ends the string. Without one, number[0] is set to NUL.
    const bool hasNumber = row.number[0] != '\0';
    std::memcpy(result->number, row.number, hasNumber ? sizeof row.number : 0);
    result->number[hasNumber ? sizeof row.number : 0] = '\0';
    result->province_code = row.province_code;
    result->city_code = row.city_code;
    result->county_code = row.county_code;
    result->province_name = row.province_name;
    result->city_name = row.city_name;
    result->county_name = row.county_name;
    result->birth_date = row.birth_date;
    result->sex = static_cast<quvexa_sex>(row.sex);
    result->age = row.age;
    result->duplicate_of = row.duplicate_of;
    // Clamped so that a count above QUVEXA_MAX_NOTES cannot copy past the notes array.
    result->note_count = std::min<std::uint32_t>(noteCount, QUVEXA_MAX_NOTES);
    // When notes already points at result->notes, the copy is skipped, since memcpy may not take
    // overlapping ranges.
    if (result->note_count > 0 && notes != result->notes)
        std::memcpy(result->notes, notes, result->note_count * sizeof *notes);
}

std::size_t notesText(const quvexa_note *notes, std::uint32_t count, quvexa_language language, char *buffer,
                      std::size_t size)
{
    identity::NoteList list;
    for (std::uint32_t i = 0; i < count; ++i) {
        const quvexa_note &n = notes[i];
        // Codes out of range are skipped, as these notes come from a caller's struct.
        if (n.code < 0 || n.code >= QUVEXA_NOTE_CODE_COUNT)
            continue;
        // strnlen bounds the fixed fields, which a caller need not have NUL-terminated. An empty
        // nationality or a zero province leads to no look-up.
        const std::size_t alpha = strnlen(n.nationality, sizeof n.nationality);
        list.add(
            {.code = static_cast<identity::NoteCode>(n.code),
             .character = n.character,
             .count = n.count,
             .text = std::string_view(n.text, strnlen(n.text, sizeof n.text)),
             .nationality = alpha ? identity::nationalityByAlpha3(std::string_view(n.nationality, alpha)) : nullptr,
             .province = n.province ? identity::provinceByCode(n.province) : nullptr,
             .region = n.region,
             .date = n.date});
    }
    std::string text;
    identity::appendNoteText(text, list,
                             language == QUVEXA_ENGLISH ? identity::Language::English : identity::Language::Chinese);
    // Returns the length of the whole text, which may exceed size.
    return copyText(text, buffer, size);
}

} // namespace capi
