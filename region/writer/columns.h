// The model the page builders share: the page layout of the format being
// written, columns with their positions in a row, encoded fields.
#pragma once

#include "jetformat.h"
#include "mdbwriter.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace region::detail {

using Format = jet::Layout;
using jet::le16;
using jet::le32;
using jet::put16;
using jet::put32;

inline const Format &formatOf(JetFormat kind)
{
    return jet::layoutOf(kind == JetFormat::Jet4 ? jet::Version::Jet4 : jet::Version::Jet3);
}

struct ColumnDef {
    QString name;
    quint8 type = jet::type::text;
    quint16 size = 0; // bytes
    bool fixed = false;
    quint16 number = 0; // position in the table and bit in the null mask
    quint16 varIndex = 0; // slot in a row's offset table (variable columns)
    quint16 fixedOffset = 0; // position in a row's fixed area (fixed columns)
};

// Columns get their numbers, offset-table slots and fixed offsets in order.
QList<ColumnDef> numberColumns(QList<ColumnDef> columns);

using Field = std::optional<QByteArray>; // encoded value, nullopt = NULL

// Text settings the table definitions and encoders need.
struct TextSettings {
    quint16 codePage;
    quint16 sortOrder; // LCID of the collation
};

} // namespace region::detail
