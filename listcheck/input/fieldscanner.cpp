/*
 * Reads one row with readRow and writes each field's text into fields, reusing the strings already
 * there; the returned count can be below fields.size(), so callers resize or read only that many.
 */
#include "listcheck/input/fieldscanner.h"

namespace listcheck {

std::size_t CsvScanner::split(std::string_view text, std::vector<std::string> &fields, StrayText stray,
                              std::size_t *next) const
{
    const CsvRow row = readRow(text.data(), text.data() + text.size(), [&](int index, const CsvField &f) {
        const auto i = static_cast<std::size_t>(index);
        // readRow passes indices in order from 0, so a new slot is needed only one past the end.
        if (i == fields.size())
            fields.emplace_back();
        std::string &field = fields[i];
        field.clear();
        if (f.kind == CsvField::Kind::Plain || (f.kind == CsvField::Kind::Stray && stray == StrayText::AsItStands)) {
            field.append(f.content());
            return;
        }
        CsvField::appendUnescaped(field, f.content());
        field.append(f.after());
    });
    if (next)
        *next = static_cast<std::size_t>(row.next - text.data());
    return static_cast<std::size_t>(row.fields);
}

} // namespace listcheck
