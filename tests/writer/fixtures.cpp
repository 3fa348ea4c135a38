#include "tests/writer/fixtures.h"

using jet::Cell;
using jet::DatabaseSpec;
using jet::Version;
using jet::TableSpec;
using jet::TextColumn;

namespace {

// Names as wide as the bundled table's, so that a row can be renamed much
// longer.
TableSpec city(const QList<QList<Cell>> &rows, int nameLength = 255)
{
    return {QStringLiteral("city"),
            {{QStringLiteral("code"), 6}, {QStringLiteral("name"), nameLength}},
            rows};
}

DatabaseSpec database(QList<TableSpec> tables, Version format = Version::Jet4)
{
    DatabaseSpec db;
    db.format = format;
    db.tables = std::move(tables);
    return db;
}

// Enough rows for dozens of data pages; names vary in length and script.
QList<QList<Cell>> manyRows(int count)
{
    QList<QList<Cell>> rows;
    for (int i = 0; i < count; ++i) {
        const QString code = QStringLiteral("%1").arg(110000 + i, 6, 10, QLatin1Char('0'));
        QString name;
        switch (i % 4) {
        case 0: name = QStringLiteral("市辖区%1").arg(i); break;
        case 1: name = QStringLiteral("District %1").arg(i); break;
        case 2: name = QString(i % 40 + 1, QChar(0x4e00 + i % 500)); break;
        default: name = QString(i % 55 + 3, QLatin1Char(char('a' + i % 26))); break;
        }
        rows.append({code, name});
    }
    return rows;
}

} // namespace

QList<Fixture> writerFixtures()
{
    QList<Fixture> list;
    const Cell null = std::nullopt;

    list.append({"ascii names", database({city({{"100000", "Beijing"}, {"310000", "Shanghai"},
                                                {"440300", "Shenzhen Shi"}, {"710000", "Tw"}})})});
    list.append({"chinese names",
                 database({city({{"110000", "北京市"}, {"110101", "东城区"},
                                 {"139000", "省直辖县级行政区划"}, {"500157", "两江新区"},
                                 {"810000", "香港特别行政区"}})})});
    list.append({"latin-1 and mixed names",
                 database({city({{"000001", "Zürich Straße"}, {"000002", "a北b"},
                                 {"000003", "ab"}, {"000004", "x"}, {"000005", "Ünïcödé 北京 mix"}})})});
    list.append({"empty and null names",
                 database({city({{"110000", ""}, {"110100", null}, {null, "无代码"}, {null, null},
                                 {"110101", "东城区"}})})});
    list.append({"names at maximum length",
                 database({city({{"110000", QString(255, QChar(0x5e02))},
                                 {"110100", QString(255, QLatin1Char('z'))},
                                 {"110101", QString(254, QChar(0x533a)) + QLatin1Char('a')}},
                                255)})});
    list.append({"thousands of rows", database({city(manyRows(6000))})});
    {
        // More pages than the free-page map of a blank database reaches
        // (512 pages of 4 KB).
        QList<QList<Cell>> rows;
        for (int i = 0; i < 4000; ++i)
            rows.append({QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')),
                         QString(255, QChar(0x4e00 + i % 5000))});
        list.append({"many pages", database({city(rows, 255)})});
    }
    list.append({"name before code",
                 database({{QStringLiteral("city"),
                            {{QStringLiteral("name"), 255}, {QStringLiteral("code"), 6}},
                            {{"北京市", "110000"}, {"天津市", "120000"}}}})});
    list.append({"extra columns",
                 database({{QStringLiteral("city"),
                            {{QStringLiteral("id"), 10},
                             {QStringLiteral("code"), 6},
                             {QStringLiteral("level"), 20},
                             {QStringLiteral("name"), 100},
                             {QStringLiteral("note"), 255}},
                            {{"1", "110000", "省级", "北京市", null},
                             {"2", "110101", null, "东城区", "2010年合并"},
                             {null, "110102", "县级", "西城区", ""}}}})});
    list.append({"other table name",
                 database({{QStringLiteral("regions"),
                            {{QStringLiteral("code"), 6}, {QStringLiteral("name"), 255}},
                            {{"110000", "北京市"}}}})});
    list.append({"no name column",
                 database({{QStringLiteral("city"),
                            {{QStringLiteral("code"), 6}, {QStringLiteral("title"), 255}},
                            {{"110000", "北京市"}}}})});
    list.append({"empty table", database({city({})})});
    list.append({"duplicate codes",
                 database({city({{"110000", "北京市"}, {"110000", "北京"}, {"110000", "北京市"}})})});
    {
        QList<TableSpec> tables;
        // Enough for the catalog to need several pages.
        for (int t = 0; t < 200; ++t) {
            tables.append({QStringLiteral("region_table_%1").arg(t, 3, 10, QLatin1Char('0')),
                           {{QStringLiteral("code"), 6}, {QStringLiteral("name"), 20}},
                           {{QStringLiteral("%1").arg(t, 6, 10, QLatin1Char('0')),
                             QStringLiteral("表%1").arg(t)}}});
        }
        tables.insert(100, city({{"110000", "北京市"}}));
        list.append({"many tables", database(tables)});
    }
    {
        // A table definition spread over several pages.
        TableSpec wide{QStringLiteral("wide"), {}, {{}, {}}};
        for (int c = 0; c < 150; ++c) {
            wide.columns.append({QStringLiteral("column_%1_").arg(c, 3, 10, QLatin1Char('0'))
                                     + QString(50, QLatin1Char('x')),
                                 10});
            wide.rows[0].append(QString::number(c));
            wide.rows[1].append(c % 3 ? Cell(QStringLiteral("列%1").arg(c)) : null);
        }
        list.append({"table definition over several pages", database({city({{"1", "a"}}), wide})});
    }

    list.append({"jet3 gbk names",
                 database({city({{"110000", "北京市"}, {"110101", "东城区"}, {"110102", ""},
                                 {"110103", null}, {"810000", "香港特别行政区"}})},
                          Version::Jet3)});
    list.append({"jet3 thousands of rows", database({city(manyRows(3000), 80)}, Version::Jet3)});
    {
        // More pages than the free-page map of a blank Access 97 database
        // reaches (1,024 pages of 2 KB).
        QList<QList<Cell>> rows;
        for (int i = 0; i < 8000; ++i)
            rows.append({QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')),
                         QString(127, QChar(0x4e00 + i % 5000))});
        list.append({"jet3 many pages", database({city(rows, 255)}, Version::Jet3)});
    }
    list.append({"jet3 rows past 256 bytes",
                 database({{QStringLiteral("city"),
                            {{QStringLiteral("code"), 6},
                             {QStringLiteral("name"), 255},
                             {QStringLiteral("note"), 255},
                             {QStringLiteral("more"), 255}},
                            {{"110000", QString(127, QChar(0x5e02)) + "a", null, "x"},
                             {"110100", "短", QString(250, QLatin1Char('n')), QString(255, QLatin1Char('m'))},
                             {null, QString(255, QLatin1Char('q')), "", QString(100, QChar(0x533a))},
                             {"110101", "东城区", null, null}}}},
                          Version::Jet3)});
    list.append({"jet3 other shapes",
                 database({{QStringLiteral("regions"),
                            {{QStringLiteral("name"), 40}, {QStringLiteral("code"), 6}},
                            {{"北京市", "110000"}, {"北京市", "110000"}}},
                           city({})},
                          Version::Jet3)});
    return list;
}

QString describeCell(const jet::Cell &c)
{
    return c ? QLatin1Char('"') + *c + QLatin1Char('"') : QStringLiteral("NULL");
}
