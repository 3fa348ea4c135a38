#include "region/table/bundledtable.h"

#include "region/table/bundledtabledata.h"

#include <QFile>

#include <cstring>
#include <span>

namespace region {
namespace {

bool isBundledFile(const QString &dbFile)
{
    QFile file(dbFile);
    if (!file.open(QIODevice::ReadOnly) || file.size() != static_cast<qint64>(bundled::kFileSize))
        return false;
    // One byte more than expected: a file that grew since it was opened
    // is not the bundled one.
    const QByteArray bytes = file.read(static_cast<qint64>(bundled::kFileSize) + 1);
    return bytes.size() == static_cast<qsizetype>(bundled::kFileSize)
        && std::memcmp(bytes.constData(), bundled::kFile, bundled::kFileSize) == 0;
}

} // namespace

RegionTable bundledRegionTable()
{
    return RegionTable::fromRows(std::span<const RegionTable::Row>(bundled::kRows, bundled::kRowCount));
}

RegionTable readRegionTable(const QString &dbFile, LookupStatus *status)
{
    if (isBundledFile(dbFile)) {
        *status = LookupStatus::Found;
        return bundledRegionTable();
    }
    return RegionTable::read(dbFile, status);
}

} // namespace region
