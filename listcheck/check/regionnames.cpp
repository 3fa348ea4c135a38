/*
 * Holds the region table read from a database file or taken from the built-in copy, and answers
 * county and name lookups from it. prepareColumns must run before columns is used. It builds one
 * string with the province, city and county name fields of every county code, each field led by
 * the delimiter, plus an offset and length for each table index.
 */
#include "listcheck/check/regionnames.h"

#include "listcheck/input/csvfields.h"
#include "region/table/bundledtable.h"

namespace listcheck {

// *error is written only on failure, from the table reader's status.
std::unique_ptr<RegionNames> RegionNames::open(const QString &dbFile, QString *error)
{
    region::LookupStatus status = region::LookupStatus::Unreadable;
    region::RegionTable table = region::readRegionTable(dbFile, &status);
    if (status != region::LookupStatus::Found) {
        *error = region::describe(status);
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot call it and new is used.
    return std::unique_ptr<RegionNames>(new RegionNames(std::move(table)));
}

std::unique_ptr<RegionNames> RegionNames::bundled()
{
    return std::unique_ptr<RegionNames>(new RegionNames(region::bundledRegionTable()));
}

RegionNames::RegionNames(region::RegionTable table) : m_table(std::move(table)) {}

void RegionNames::prepareColumns(char delimiter)
{
    // Clearing first lets a second call with another delimiter replace the earlier columns.
    m_columnText.clear();
    m_columnSpans.clear();
    m_columnSpans.reserve(static_cast<std::size_t>(m_table.size()));
    for (qsizetype i = 0; i < m_table.size(); ++i) {
        const std::uint32_t county = m_table.codeAt(i);
        const std::size_t offset = m_columnText.size();
        // The order is province key, city key, then the county itself; each span covers all three
        // fields, including their leading delimiters.
        for (std::uint32_t code : {identity::core::provinceKey(county), identity::core::cityKey(county), county}) {
            m_columnText += delimiter;
            appendField(m_columnText, name(code), delimiter);
        }
        m_columnSpans.push_back(
            {static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(m_columnText.size() - offset)});
    }
}

} // namespace listcheck
