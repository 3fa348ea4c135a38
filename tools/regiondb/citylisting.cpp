#include "tools/regiondb/citylisting.h"

#include "region/lookup/citytable.h"

#include <QFileInfo>

bool listCities(const QString &path, QTextStream &out, QString *error)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        *error = QStringLiteral("%1: cannot read the file").arg(path);
        return false;
    }
    // The lookup's own guarded reader: a file the lookup refuses is refused
    // here too, and nothing in the file can make the listing hang or print.
    const region::CityTable table = region::readCityTable(path);
    switch (table.status) {
    case region::LookupStatus::Found:
    case region::LookupStatus::NotFound:
        break;
    case region::LookupStatus::Unreadable:
        *error = QStringLiteral("%1: not an Access database, or damaged").arg(path);
        return false;
    case region::LookupStatus::NoTable:
        *error = QStringLiteral("%1: no table named city").arg(path);
        return false;
    case region::LookupStatus::NoColumns:
        *error = QStringLiteral("%1: table city lacks a text column code or name").arg(path);
        return false;
    }
    for (const region::CityRow &row : table.rows)
        out << row.code << u',' << row.name << u'\n';
    return true;
}
