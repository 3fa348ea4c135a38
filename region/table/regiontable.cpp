#include "region/table/regiontable.h"

#include "region/lookup/citytable.h"

namespace region {
std::int32_t RegionTable::sixDigitCode(QStringView code)
{
    if (code.size() != 6)
        return -1;
    std::int32_t value = 0;
    for (QChar c : code) {
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

RegionTable RegionTable::fromRows(std::span<const Row> rows)
{
    RegionTable t;
    // The blocks counted first, so the slots are made in one piece.
    std::vector<bool> used(kCodes / 100);
    std::size_t blocks = 0;
    for (const Row &row : rows) {
        if (row.code >= 0 && row.code < static_cast<std::int32_t>(kCodes)
            && !used[static_cast<std::size_t>(row.code / 100)]) {
            used[static_cast<std::size_t>(row.code / 100)] = true;
            ++blocks;
        }
    }
    t.m_slots.reserve(blocks * 100);
    t.m_present.reserve(blocks * 2);
    t.m_entries.reserve(rows.size());
    for (const Row &row : rows) {
        const std::int32_t code = row.code;
        if (code < 0 || code >= static_cast<std::int32_t>(kCodes))
            continue; // no key matches it
        std::uint16_t &block = t.m_blocks[static_cast<std::size_t>(code / 100)];
        if (block == 0) {
            t.m_slots.resize(t.m_slots.size() + 100, 0);
            t.m_present.resize(t.m_present.size() + 2, 0);
            block = static_cast<std::uint16_t>(t.m_slots.size() / 100); // at most 10000 blocks
        }
        const auto inBlock = static_cast<std::uint32_t>(code % 100);
        std::uint32_t &slot = t.m_slots[(block - 1u) * 100u + inBlock];
        if (slot != 0)
            continue; // an earlier row already answers
        t.m_present[(block - 1u) * 2u + inBlock / 64] |= std::uint64_t{1} << (inBlock % 64);
        Entry e;
        e.code = static_cast<std::uint32_t>(code);
        e.offset = static_cast<std::uint32_t>(t.m_names.size());
        e.length = static_cast<std::uint32_t>(row.name.size());
        e.nameIsNull = row.nameIsNull;
        t.m_names.append(row.name);
        t.m_entries.push_back(e);
        slot = static_cast<std::uint32_t>(t.m_entries.size());
    }
    return t;
}

RegionTable RegionTable::fromRows(const QList<CityRow> &rows)
{
    std::vector<QByteArray> names;
    names.reserve(static_cast<std::size_t>(rows.size()));
    std::vector<Row> converted;
    converted.reserve(static_cast<std::size_t>(rows.size()));
    for (const CityRow &row : rows) {
        const QByteArray &name = names.emplace_back(row.name.toUtf8());
        converted.push_back({sixDigitCode(row.code),
                             std::string_view(name.constData(), static_cast<std::size_t>(name.size())),
                             row.nameIsNull});
    }
    return fromRows(std::span<const Row>(converted));
}

RegionTable RegionTable::read(const QString &dbFile, LookupStatus *status)
{
    const CityTable table = readCityTable(dbFile);
    *status = table.status;
    if (table.status != LookupStatus::Found)
        return {};
    return fromRows(table.rows);
}

RegionTable::Found RegionTable::find(QStringView key) const
{
    const std::int32_t code = sixDigitCode(key);
    return code < 0 ? Found{} : find(static_cast<std::uint32_t>(code));
}

} // namespace region
