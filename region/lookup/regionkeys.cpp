#include "region/lookup/regionkeys.h"

namespace region {

QString provinceKey(const QString &pCode)
{
    return pCode.left(2) + QStringLiteral("0000");
}

QString cityKey(const QString &pCode)
{
    return pCode.left(4) + QStringLiteral("00");
}

QString countyKey(const QString &pCode)
{
    return pCode.left(6);
}

} // namespace region
