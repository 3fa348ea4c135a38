#include "catalog.h"

namespace jet::detail {

namespace {

constexpr quint16 objectTypeTable = 1;
constexpr quint32 flagsSystemObject = 0x80000002;

} // namespace

QList<ColumnDef> catalogColumns(const Format &format)
{
    const quint16 nameSize = format.jet4() ? 510 : 255;
    return numberColumns({
        {QStringLiteral("Id"), type::int32, 4, true},
        {QStringLiteral("Name"), type::text, nameSize, false},
        {QStringLiteral("Type"), type::int16, 2, true},
        {QStringLiteral("Flags"), type::int32, 4, true},
        {QStringLiteral("LvProp"), type::ole, 0, false},
    });
}

QList<Field> catalogRow(quint32 tdefPage, const QByteArray &encodedName, bool system)
{
    return {le32(tdefPage), encodedName, le16(objectTypeTable),
            le32(system ? flagsSystemObject : 0), std::nullopt};
}

} // namespace jet::detail
