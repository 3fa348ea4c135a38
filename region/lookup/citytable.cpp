#include "region/lookup/citytable.h"

#include "region/lookup/tablescan.h"

namespace region {

CityTable readCityTable(const QString &dbFile)
{
    CityTable result;
    LookupStatus status = LookupStatus::Unreadable;
    std::unique_ptr<Connection> cn = Connection::open(dbFile, &status);
    std::unique_ptr<Recordset> rs = cn ? Recordset::open(*cn, QStringLiteral("city"), &status) : nullptr;
    if (!rs) {
        result.status = status;
        return result;
    }
    Recordset::Impl &s = rs->impl();
    bool corrupt = false;
    const Recordset::Impl::Walk w = s.walk([&] {
        CityRow row;
        bool codeIsNull = false;
        std::optional<QString> code, name;
        if (s.crackCurrent()) {
            code = s.text(s.codeCol, &codeIsNull);
            name = s.text(s.nameCol, &row.nameIsNull);
        }
        if (!code || !name) {
            corrupt = true;
            return true;
        }
        row.code = *code;
        row.name = *name;
        result.rows.append(std::move(row));
        return false;
    });
    if (corrupt || w == Recordset::Impl::Walk::Corrupt) {
        result.rows.clear();
        return result;  // Unreadable
    }
    result.status = LookupStatus::Found;
    return result;
}

} // namespace region
