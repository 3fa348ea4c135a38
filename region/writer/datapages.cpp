#include "region/writer/datapages.h"

#include <algorithm>

namespace jet::detail {

namespace {

void appendOffsetTable(const Format &format, QByteArray &row, const QList<int> &offsets, int eod,
                       int nullMaskSize)
{
    const int varCount = int(offsets.size());
    if (format.jet4()) {
        // Reversed: end of data first, then the last column's offset.
        row.append(le16(quint16(eod)));
        for (int i = varCount - 1; i >= 0; --i)
            row.append(le16(quint16(offsets[i])));
        row.append(le16(quint16(varCount)));
        return;
    }
    // Jet 3 offsets are single bytes; the jump table says, for each 256-byte
    // boundary the row crosses, the first offset entry past it. Its size
    // follows from the row length, which in turn includes the table.
    QList<int> all = offsets;
    all.append(eod);
    int jumps = 0;
    for (;;) {
        const int length = eod + (varCount + 1) + jumps + 1 + nullMaskSize;
        const int needed = (length - 1) / 256;
        if (needed == jumps)
            break;
        jumps = needed;
    }
    for (int i = varCount; i >= 0; --i)
        row.append(char(all[i] & 0xff));
    for (int k = jumps - 1; k >= 0; --k) {
        const int boundary = 256 * (k + 1);
        const auto first = std::find_if(all.cbegin(), all.cend(),
                                        [boundary](int o) { return o >= boundary; });
        // Readers skip a last entry no offset reaches.
        row.append(first == all.cend() ? char(0xff) : char(first - all.cbegin()));
    }
    row.append(char(varCount));
}

} // namespace

QByteArray encodeRow(const Format &format, const QList<ColumnDef> &columns,
                     const QList<Field> &fields)
{
    const int countSize = format.rowColumnCountSize;
    int fixedSize = 0;
    int varCount = 0;
    for (const ColumnDef &c : columns) {
        if (c.fixed)
            fixedSize = std::max(fixedSize, c.fixedOffset + c.size);
        else
            ++varCount;
    }

    QByteArray row;
    if (countSize == 2)
        row.append(le16(quint16(columns.size())));
    else
        row.append(char(columns.size()));
    row.append(QByteArray(fixedSize, '\0'));

    QList<const ColumnDef *> varColumns(varCount, nullptr);
    for (int i = 0; i < columns.size(); ++i) {
        const ColumnDef &c = columns[i];
        if (c.fixed) {
            if (fields[i])
                row.replace(countSize + c.fixedOffset, c.size, fields[i]->left(c.size));
        } else {
            varColumns[c.varIndex] = &c;
        }
    }
    QList<int> offsets;
    for (const ColumnDef *c : varColumns) {
        offsets.append(int(row.size()));
        if (const Field &f = fields[c->number])
            row.append(*f);
    }
    const int eod = int(row.size());

    const int nullMaskSize = (int(columns.size()) + 7) / 8;
    if (varCount > 0)
        appendOffsetTable(format, row, offsets, eod, nullMaskSize);

    QByteArray nullMask(nullMaskSize, '\0');
    for (const ColumnDef &c : columns) {
        if (fields[c.number]) // a set bit means "not NULL"
            nullMask[c.number / 8] = char(nullMask[c.number / 8] | (1 << (c.number % 8)));
    }
    row.append(nullMask);
    return row;
}

QList<QList<int>> packRows(const Format &format, const QList<QByteArray> &rows, int maxRows)
{
    QList<QList<int>> pages;
    QList<int> current;
    int used = format.dataRowCount + 2;
    for (int i = 0; i < rows.size(); ++i) {
        const int need = int(rows[i].size()) + 2; // row + its offset entry
        if (!current.isEmpty()
            && (used + need > format.pageSize || current.size() == maxRows)) {
            pages.append(current);
            current.clear();
            used = format.dataRowCount + 2;
        }
        current.append(i);
        used += need;
    }
    if (!current.isEmpty())
        pages.append(current);
    return pages;
}

QByteArray buildDataPage(const Format &format, quint32 owner, const QList<QByteArray> &rows)
{
    QByteArray page(format.pageSize, '\0');
    page[0] = char(page::data);
    page[1] = 0x01;
    put32(page, 4, owner);
    const int rco = format.dataRowCount;
    put16(page, rco, quint16(rows.size()));
    int end = format.pageSize;
    for (int i = 0; i < rows.size(); ++i) {
        end -= int(rows[i].size());
        page.replace(end, rows[i].size(), rows[i]);
        put16(page, rco + 2 + 2 * i, quint16(end));
    }
    put16(page, 2, quint16(end - (rco + 2 + 2 * int(rows.size()))));
    return page;
}

QByteArray usageMapRow(const QList<quint32> &pages)
{
    quint32 first = 0;
    quint32 last = 0;
    if (!pages.isEmpty()) {
        first = *std::min_element(pages.cbegin(), pages.cend());
        last = *std::max_element(pages.cbegin(), pages.cend());
    }
    QByteArray bitmap(pages.isEmpty() ? 1 : int((last - first) / 8 + 1), '\0');
    for (quint32 p : pages)
        bitmap[(p - first) / 8] = char(bitmap[(p - first) / 8] | (1 << ((p - first) % 8)));
    QByteArray row(1, '\0'); // type 0: bitmap inline
    row.append(le32(first));
    row.append(bitmap);
    return row;
}

QList<QByteArray> freePageMapRows(const Format &format, quint32 pageCount)
{
    const qsizetype blankBytes = format.jet4() ? 64 : 128;
    const qsizetype coverBytes = (qsizetype(pageCount) + 31) / 32 * 4;
    QByteArray bitmap(std::max(blankBytes, coverBytes), '\0');
    for (qsizetype p = pageCount; p < bitmap.size() * 8; ++p)
        bitmap[p / 8] = char(bitmap[p / 8] | (1 << (p % 8)));
    const QByteArray header = QByteArray(1, '\0') + le32(0); // type 0, from page 0
    const QList<QByteArray> rows{header + bitmap, header + QByteArray(blankBytes, '\0')};
    if (packRows(format, rows).size() != 1)
        return {};
    return rows;
}

} // namespace jet::detail
