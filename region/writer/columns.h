// The model the page builders share: the page layout of the format being
// written, columns with their positions in a row, encoded fields.
#pragma once

#include "region/jet/jetformat.h"
#include "region/writer/mdbwriter.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace jet::detail {

using Format = Layout;

inline const Format &formatOf(Version version)
{
    return layoutOf(version);
}

struct ColumnDef {
    QString name;
    quint8 type = type::text;
    quint16 size = 0; // bytes; 0 for a boolean, whose value is its null mask bit
    bool fixed = false;
    quint8 extraFlags = 0; // column flags beyond "fixed" and "updatable"
    bool compressed = true; // text: may hold compressed Unicode (Jet 4)
    quint16 number = 0; // position in the table and bit in the null mask
    quint16 varIndex = 0; // slot in a row's offset table (variable columns)
    quint16 fixedOffset = 0; // position in a row's fixed area (fixed columns)
};

// Columns get their numbers, offset-table slots and fixed offsets in order.
QList<ColumnDef> numberColumns(QList<ColumnDef> columns);

// Encoded value, nullopt = NULL. A boolean is true when present (its bytes
// are ignored) and false when nullopt.
using Field = std::optional<QByteArray>;

// Text settings the table definitions and encoders need.
struct TextSettings {
    quint16 codePage;
    quint16 sortOrder; // LCID of the collation
};

} // namespace jet::detail
