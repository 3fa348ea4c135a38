#include "region/lookup/lookupstatus.h"

namespace region {

QString describe(LookupStatus status)
{
    switch (status) {
    case LookupStatus::Found:
        return QStringLiteral("Found / 已找到");
    case LookupStatus::NotFound:
        return QStringLiteral("No region with this code / 无此地区代码");
    case LookupStatus::Unreadable:
        return QStringLiteral("Region database missing or unreadable / 地区数据库缺失或无法读取");
    case LookupStatus::NoTable:
        return QStringLiteral("Region database has no table city / 地区数据库缺少 city 表");
    case LookupStatus::NoColumns:
        return QStringLiteral("Table city lacks text columns code and name / city 表缺少 code 或 name 文本列");
    }
    return QString();
}

} // namespace region
