// Layout constants of the two Jet page formats and the internal model the
// page builders share.
#pragma once

#include "mdbwriter.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace region::detail {

struct Format {
    JetFormat kind;
    int pageSize;

    bool jet4() const { return kind == JetFormat::Jet4; }
    // Row count of a data page; the row offsets follow it.
    int rowCountOffset() const { return jet4() ? 12 : 8; }
    // Row pointers keep the row number in one byte.
    static constexpr int maxRowsPerPage = 255;
    int maxRowSize() const { return pageSize - rowCountOffset() - 4; }
};

inline Format formatOf(JetFormat kind)
{
    return kind == JetFormat::Jet4 ? Format{kind, 4096} : Format{kind, 2048};
}

enum ColumnType : quint8 {
    TypeInt = 0x03,
    TypeLong = 0x04,
    TypeText = 0x0A,
    TypeOle = 0x0B,
};

struct ColumnDef {
    QString name;
    quint8 type = TypeText;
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

inline void put16(QByteArray &b, int at, quint16 v)
{
    b[at] = char(v & 0xff);
    b[at + 1] = char(v >> 8);
}

inline void put32(QByteArray &b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xff);
}

inline QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    put16(b, 0, v);
    return b;
}

inline QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    put32(b, 0, v);
    return b;
}

} // namespace region::detail
