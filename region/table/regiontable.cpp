#include "region/table/regiontable.h"

#include "region/lookup/citytable.h"

namespace region {
namespace {

// The code as an integer when it is six ASCII digits, else -1.
int sixDigits(QStringView code)
{
    if (code.size() != 6)
        return -1;
    int value = 0;
    for (QChar c : code) {
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

} // namespace

RegionTable RegionTable::fromRows(const QList<CityRow> &rows)
{
    RegionTable t;
    t.m_blocks.assign(kCodes / 100, 0);
    for (const CityRow &row : rows) {
        const int code = sixDigits(row.code);
        if (code < 0)
            continue; // no key matches it
        std::uint16_t &block = t.m_blocks[static_cast<std::size_t>(code / 100)];
        if (block == 0) {
            t.m_slots.resize(t.m_slots.size() + 100, 0);
            block = static_cast<std::uint16_t>(t.m_slots.size() / 100); // at most 10000 blocks
        }
        std::uint32_t &slot = t.m_slots[(block - 1u) * 100u + static_cast<std::size_t>(code % 100)];
        if (slot != 0)
            continue; // an earlier row already answers
        const QByteArray name = row.name.toUtf8();
        Entry e;
        e.code = static_cast<std::uint32_t>(code);
        e.offset = static_cast<std::uint32_t>(t.m_names.size());
        e.length = static_cast<std::uint32_t>(name.size());
        e.nameIsNull = row.nameIsNull;
        t.m_names.append(name.constData(), static_cast<std::size_t>(name.size()));
        t.m_entries.push_back(e);
        slot = static_cast<std::uint32_t>(t.m_entries.size());
    }
    return t;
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
    const int code = sixDigits(key);
    return code < 0 ? Found{} : find(static_cast<std::uint32_t>(code));
}

} // namespace region
