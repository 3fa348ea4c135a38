#include "region/writer/tabledef.h"

namespace jet::detail {

namespace {

constexpr quint8 flagFixed = 0x01;
constexpr quint8 flagUpdatable = 0x02; // set on every column Access writes
constexpr quint8 flagCompressedUnicode = 0x01; // in the byte after the flags

QByteArray columnEntry(const Format &format, const TextSettings &text, const ColumnDef &c)
{
    const bool isText = c.type == type::text;
    const quint8 flags = quint8(flagUpdatable | (c.fixed ? flagFixed : 0) | c.extraFlags);
    QByteArray e(format.columnEntrySize, '\0');
    e[0] = char(c.type);
    put16(e, format.colNumber, c.number);
    put16(e, format.colVarNumber, c.fixed ? 0 : c.varIndex);
    put16(e, format.colIndex, c.number);
    if (isText) {
        put16(e, format.colSortOrder, text.sortOrder);
        if (!format.jet4())
            put16(e, format.colCodePage, text.codePage);
    }
    e[format.colFlags] = char(flags);
    if (isText && c.compressed && format.jet4())
        e[format.colFlags + 1] = char(flagCompressedUnicode);
    put16(e, format.colFixedOffset, c.fixed ? c.fixedOffset : 0);
    // Access records a boolean as one byte long, though rows hold no byte.
    put16(e, format.colSize, c.type == type::boolean ? 1 : c.size);
    return e;
}

} // namespace

QList<QByteArray> buildTableDef(const Format &format, const TextSettings &text,
                                const TableDefInfo &info, const QList<quint32> &pageNumbers)
{
    const bool j4 = format.jet4();
    const quint16 numCols = quint16(info.columns.size());
    quint16 numVar = 0;
    for (const ColumnDef &c : info.columns)
        if (!c.fixed)
            ++numVar;

    // The definition as one run of bytes, offsets as on its first page.
    QByteArray def(format.tdefEntries, '\0');
    def[0] = char(page::tableDef);
    def[1] = 0x01;
    if (!j4) {
        def[2] = 'V';
        def[3] = 'C';
    }
    put32(def, format.tdefRowCount, info.rowCount);
    def[format.tdefTableType] = char(info.system ? 0x53 : 0x4e);
    put16(def, format.tdefMaxColumns, numCols); // none ever deleted
    put16(def, format.tdefNumVarColumns, numVar);
    put16(def, format.tdefNumColumns, numCols);
    // No indexes: logical and physical index counts stay 0.
    put32(def, format.tdefUsageMap, info.usageMap);
    put32(def, format.tdefFreeMap, info.freeMap);

    for (const ColumnDef &c : info.columns)
        def.append(columnEntry(format, text, c));
    for (const QByteArray &name : info.encodedNames) {
        if (format.nameLengthSize == 2)
            def.append(le16(quint16(name.size())));
        else
            def.append(char(name.size()));
        def.append(name);
    }
    def.append(le16(0xffff)); // end of the (empty) column usage list

    const int chunk = format.pageSize - 8;
    // A definition ending exactly at a page end makes libmdb look for a
    // further page: keep a spare byte on the last one.
    if ((def.size() - 8) % chunk == 0)
        def.append(QByteArray(2, '\0'));
    put32(def, 8, quint32(def.size()));

    QList<QByteArray> pages;
    for (int at = 8; at < def.size(); at += chunk) {
        QByteArray page(format.pageSize, '\0');
        page.replace(0, 8, def.left(8));
        const QByteArray part = def.mid(at, chunk);
        page.replace(8, part.size(), part);
        if (j4)
            put16(page, 2, quint16(format.pageSize - 8 - part.size()));
        pages.append(page);
    }
    for (int i = 0; i + 1 < pages.size() && i + 1 < pageNumbers.size(); ++i)
        put32(pages[i], 4, pageNumbers[i + 1]);
    return pages;
}

} // namespace jet::detail
