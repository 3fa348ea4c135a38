#include "catalog.h"

namespace region::detail {

namespace {

constexpr quint16 objectTypeTable = 1;
constexpr quint32 flagsSystemObject = 0x80000002;

} // namespace

QList<ColumnDef> catalogColumns(const Format &format)
{
    const quint16 nameSize = format.jet4() ? 510 : 255;
    return numberColumns({
        {QStringLiteral("Id"), jet::type::int32, 4, true},
        {QStringLiteral("Name"), jet::type::text, nameSize, false},
        {QStringLiteral("Type"), jet::type::int16, 2, true},
        {QStringLiteral("Flags"), jet::type::int32, 4, true},
        {QStringLiteral("LvProp"), jet::type::ole, 0, false},
    });
}

QList<Field> catalogRow(quint32 tdefPage, const QByteArray &encodedName, bool system)
{
    return {le32(tdefPage), encodedName, le16(objectTypeTable),
            le32(system ? flagsSystemObject : 0), std::nullopt};
}

} // namespace region::detail
