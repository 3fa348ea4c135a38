#include "listcheck/regionnames.h"

namespace listcheck {

std::unique_ptr<RegionNames> RegionNames::open(const QString &dbFile, QString *error)
{
    region::LookupStatus status = region::LookupStatus::Unreadable;
    region::RegionTable table = region::RegionTable::read(dbFile, &status);
    if (status != region::LookupStatus::Found) {
        *error = QStringLiteral("%1: %2").arg(dbFile, region::describe(status));
        return nullptr;
    }
    return std::unique_ptr<RegionNames>(new RegionNames(std::move(table)));
}

RegionNames::RegionNames(region::RegionTable table)
    : m_table(std::move(table)), m_countyBlocks(region::RegionTable::kCodes / 100, 0)
{
    for (qsizetype i = 0; i < m_table.size(); ++i) {
        const std::uint32_t code = m_table.codeAt(i);
        std::uint16_t &block = m_countyBlocks[code / 100];
        if (block == 0) {
            m_countyBits.resize(m_countyBits.size() + 2, 0);
            block = static_cast<std::uint16_t>(m_countyBits.size() / 2);
        }
        const std::uint32_t slot = code % 100;
        m_countyBits[(block - 1u) * 2u + slot / 64] |= std::uint64_t{1} << (slot % 64);
    }
}

void RegionNames::prepareColumns(char delimiter)
{
    m_columns.assign(static_cast<std::size_t>(m_table.size()), std::string());
    for (qsizetype i = 0; i < m_table.size(); ++i) {
        const std::uint32_t county = m_table.codeAt(i);
        std::string &c = m_columns[static_cast<std::size_t>(i)];
        for (std::uint32_t code : {region::provinceCode(county), region::cityCode(county), county}) {
            c += delimiter;
            appendField(c, name(code), delimiter);
        }
    }
}

void appendField(std::string &out, std::string_view field, char delimiter)
{
    bool quote = false;
    for (char c : field) {
        if (c == delimiter || c == '"' || c == '\n' || c == '\r') {
            quote = true;
            break;
        }
    }
    if (!quote) {
        out.append(field);
        return;
    }
    out += '"';
    for (char c : field) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

} // namespace listcheck
