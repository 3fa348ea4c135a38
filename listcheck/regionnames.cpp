#include "listcheck/regionnames.h"

#include "listcheck/csvfields.h"
#include "region/table/bundledtable.h"

namespace listcheck {

std::unique_ptr<RegionNames> RegionNames::open(const QString &dbFile, QString *error)
{
    region::LookupStatus status = region::LookupStatus::Unreadable;
    region::RegionTable table = region::readRegionTable(dbFile, &status);
    if (status != region::LookupStatus::Found) {
        *error = region::describe(status);
        return nullptr;
    }
    return std::unique_ptr<RegionNames>(new RegionNames(std::move(table)));
}

RegionNames::RegionNames(region::RegionTable table) : m_table(std::move(table)) {}

void RegionNames::prepareColumns(char delimiter)
{
    m_columns.assign(static_cast<std::size_t>(m_table.size()), std::string());
    for (qsizetype i = 0; i < m_table.size(); ++i) {
        const std::uint32_t county = m_table.codeAt(i);
        std::string &c = m_columns[static_cast<std::size_t>(i)];
        for (std::uint32_t code : {identity::core::provinceKey(county), identity::core::cityKey(county), county}) {
            c += delimiter;
            appendField(c, name(code), delimiter);
        }
    }
}

} // namespace listcheck
