// Table definition (TDEF) pages.
#pragma once

#include "region/writer/columns.h"

namespace jet::detail {

struct TableDefInfo {
    bool system = false;
    QList<ColumnDef> columns;
    QList<QByteArray> encodedNames; // per column, from encodeName()
    quint32 rowCount = 0;
    quint32 usageMap = 0; // page/row of the map of pages the table owns
    quint32 freeMap = 0; // page/row of the map of its pages with free space
};

// The definition, split over as many pages as it needs; pages[i] goes to
// pageNumbers[i]. With pageNumbers empty only the page count matters.
QList<QByteArray> buildTableDef(const Format &format, const TextSettings &text,
                                const TableDefInfo &info, const QList<quint32> &pageNumbers);

} // namespace jet::detail
