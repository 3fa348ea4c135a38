#include "regionnames.h"

#include "regiontable.h"

namespace listcheck {
namespace {

class TableNames final : public RegionNames {
public:
    explicit TableNames(region::RegionTable table) : m_table(std::move(table)) {}

    Name name(std::uint32_t code) const override
    {
        const region::RegionTable::Found f = m_table.find(code);
        return {f.name, f.found};
    }

private:
    region::RegionTable m_table;
};

} // namespace

std::unique_ptr<RegionNames> openRegionNames(const QString &dbFile, QString *error)
{
    region::LookupStatus status = region::LookupStatus::Unreadable;
    region::RegionTable table = region::RegionTable::read(dbFile, &status);
    if (status != region::LookupStatus::Found) {
        *error = QStringLiteral("%1: %2").arg(dbFile, region::describe(status));
        return nullptr;
    }
    return std::make_unique<TableNames>(std::move(table));
}

} // namespace listcheck
