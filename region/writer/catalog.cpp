#include "region/writer/catalog.h"

#include "region/writer/textcodec.h"

#include <cstring>

namespace jet::detail {

namespace {

// Object types in MSysObjects.
constexpr qint16 typeTable = 1;
constexpr qint16 typeDatabase = 2;
constexpr qint16 typeContainer = 3;

constexpr quint32 flagSystem = 0x80000000;

// Ids Access gives the objects of every database. The containers' parent
// is the root id; the database object and every table belong to a
// container; objects Access itself adds count up from 0x80000000.
constexpr quint32 idRoot = 0x0f000000;
constexpr quint32 idTables = 0x0f000001;
constexpr quint32 idDatabases = 0x0f000002;
constexpr quint32 idRelationships = 0x0f000003;
constexpr quint32 idMSysDb = 0x10000000;
constexpr quint32 idFirstAccessObject = 0x80000000;

// Access rights (ACM) as MSysACEs holds them.
constexpr quint32 acmFull = 0x000fffff;
constexpr quint32 acmTableFull = 0x000ffeff; // all but "administer"
constexpr quint32 acmCreatorDefaults = 0x000f00fe;

// The accounts a new database grants rights to, as security ids. Access
// stores short ids for the built-in accounts and a long one for the Admins
// group; the values differ between Jet 3 and Jet 4 files.
struct Accounts {
    QByteArray engine; // owns what the engine creates
    QByteArray admin; // the Admin user: owns the rest, and new tables
    QByteArray users; // the Users group
    QByteArray creator; // stands for whoever creates an object in a container
    QByteArray admins; // the Admins group
};

Accounts accounts(const Format &format)
{
    if (format.jet4()) {
        return {QByteArray("\xa7\x31", 2), QByteArray("\xa6\x33", 2), QByteArray("\xa7\x33", 2),
                QByteArray("\xa7\x36", 2),
                QByteArray("\xa4\xf7\x46\x67\xe1\x71\x67\xee\xd7\xb1\x0f\x8f\xfe\xef\x76\xff"
                           "\xaa\xe3\x66\x51\x05\xbd\xd2\x9d\x4d\x4b\x39\x52\xd9\xfb\x9a\x07"
                           "\x66\x0c\x5b\xd2\xd8\x7d\xdd\xb3\x1e\x65\x90\x19\x00\x94\x89\xc2"
                           "\x3c\x25\x6a\xcf\xdb\x34\x9a\x57\xaf\x50\xc5\x14\x9a\x98\x30\xe6"
                           "\x2c\x35\x55\x3f\x0e\x95\xcf\xb6\xec\xb5\x70\xb2\xf0\xa9\x9b\x1c"
                           "\xdb\xce\x60\x74\x7b\x7b\x13\xcf\x1d\xaf\xc3\xd6\x18\x5f\x9c\x5b"
                           "\xe4\xe8\x7e\x37\xed\xb3",
                           102)};
    }
    return {QByteArray("\x02\x03", 2), QByteArray("\x03\x01", 2), QByteArray("\x02\x01", 2),
            QByteArray("\x02\x04", 2),
            QByteArray("\x01\xdb\x87\x93\x20\x81\x4f\xab\x38\xdf\x56\x1a\x17\x23\x6a\x4b"
                       "\x11\x72\xcc\x76\xe4\x77\x6c\xb1\x72\xdf\x56\x1a\x17\x23\x6a\x4b"
                       "\x11\xdf\x56\x1a\x17\x23\x6a\x4b\x11\xdf\x56\x1a\x17\x23\x6a\x4b"
                       "\x11\xdf\x56\x1a\x17\x23\x6a\x4b\x11\x72\xcc\x76\xe4\x77\x6c\xb1"
                       "\x72\xdf\x56\x1a\x17\x23\x6a\x4b\x11\xdf\x56\x1a\x17\x23\x6a\x4b"
                       "\x11\xdf\x56\x1a\x17\x23\x6a\x4b\x11\xdf\x56\x1a\x17\x23\x6a\x4b"
                       "\x11\xdf\x56\x1a\x17\x23",
                       102)};
}

// Column flag seen on every column of the system tables, and the one on
// their security id columns.
constexpr quint8 flagSystemColumn = 0x10;
constexpr quint8 flagSecurityId = 0x20;

ColumnDef fixedColumn(const char *name, quint8 type, quint16 size)
{
    return {QString::fromLatin1(name), type, size, true, flagSystemColumn, false};
}

ColumnDef varColumn(const char *name, quint8 type, quint16 size, quint8 extra = 0)
{
    return {QString::fromLatin1(name), type, size, false, quint8(flagSystemColumn | extra), false};
}

struct Grant {
    const QByteArray *account;
    quint32 acm;
    bool inheritable;
};

} // namespace

QByteArray jetDate(qint64 secondsSinceEpoch)
{
    // 25569 days from 1899-12-30 to 1970-01-01.
    const double days = double(secondsSinceEpoch) / 86400.0 + 25569.0;
    quint64 bits = 0;
    static_assert(sizeof bits == sizeof days);
    std::memcpy(&bits, &days, sizeof bits);
    QByteArray out(8, '\0');
    for (int i = 0; i < 8; ++i)
        out[i] = char((bits >> (8 * i)) & 0xff);
    return out;
}

QList<SystemTableDef> systemTables(const Format &format)
{
    const quint16 text = format.jet4() ? 510 : 255; // 255 characters
    QList<SystemTableDef> tables;
    tables.append({QStringLiteral("MSysObjects"),
                   numberColumns({
                       fixedColumn("Id", type::int32, 4),
                       fixedColumn("ParentId", type::int32, 4),
                       varColumn("Name", type::text, text),
                       fixedColumn("Type", type::int16, 2),
                       fixedColumn("DateCreate", type::dateTime, 8),
                       fixedColumn("DateUpdate", type::dateTime, 8),
                       varColumn("Owner", type::binary, text, flagSecurityId),
                       fixedColumn("Flags", type::int32, 4),
                       varColumn("Database", type::memo, 0),
                       varColumn("Connect", type::memo, 0),
                       varColumn("ForeignName", type::text, text),
                       varColumn("RmtInfoShort", type::binary, text),
                       varColumn("RmtInfoLong", type::ole, 0),
                       varColumn("Lv", type::ole, 0),
                       varColumn("LvProp", type::ole, 0),
                       varColumn("LvModule", type::ole, 0),
                       varColumn("LvExtra", type::ole, 0),
                   })});
    tables.append({QStringLiteral("MSysACEs"),
                   numberColumns({
                       fixedColumn("ObjectId", type::int32, 4),
                       varColumn("SID", type::binary, text, flagSecurityId),
                       fixedColumn("ACM", type::int32, 4),
                       fixedColumn("FInheritable", type::boolean, 0),
                   })});
    QList<ColumnDef> queries{
        fixedColumn("ObjectId", type::int32, 4),
        fixedColumn("Attribute", type::byte, 1),
        varColumn("Order", type::binary, text),
        varColumn("Name1", type::text, text),
        varColumn("Name2", type::text, text),
        varColumn("Expression", type::memo, 0),
        fixedColumn("Flag", type::int16, 2),
    };
    if (format.jet4())
        queries.append(fixedColumn("LvExtra", type::int32, 4));
    tables.append({QStringLiteral("MSysQueries"), numberColumns(queries)});
    tables.append({QStringLiteral("MSysRelationships"),
                   numberColumns({
                       varColumn("szRelationship", type::text, text),
                       fixedColumn("grbit", type::int32, 4),
                       fixedColumn("ccolumn", type::int32, 4),
                       fixedColumn("icolumn", type::int32, 4),
                       varColumn("szObject", type::text, text),
                       varColumn("szColumn", type::text, text),
                       varColumn("szReferencedObject", type::text, text),
                       varColumn("szReferencedColumn", type::text, text),
                   })});
    return tables;
}

std::optional<CatalogRows> catalogRows(const Format &format, quint16 codePage,
                                       qint64 created,
                                       const QList<quint32> &systemPages,
                                       const QList<CatalogTable> &userTables, QString *error)
{
    const Accounts who = accounts(format);
    const QByteArray date = jetDate(created);
    CatalogRows out;
    bool ok = true;

    auto object = [&](quint32 id, quint32 parent, const QString &name, qint16 type,
                      const QByteArray &owner, quint32 flags, const QByteArray *encodedName) {
        QByteArray stored;
        if (encodedName) {
            stored = *encodedName;
        } else if (const auto e = encodeName(format, codePage, name, error)) {
            stored = *e;
        } else {
            ok = false;
        }
        QList<Field> row(17);
        row[0] = le32(id);
        row[1] = le32(parent);
        row[2] = stored;
        row[3] = le16(quint16(type));
        row[4] = date;
        row[5] = date;
        row[6] = owner;
        row[7] = le32(flags);
        out.objects.append(row);
    };
    auto grant = [&](quint32 id, std::initializer_list<Grant> grants) {
        for (const Grant &g : grants) {
            out.aces.append({le32(id), *g.account, le32(g.acm),
                             g.inheritable ? Field(QByteArray()) : Field()});
        }
    };

    // What the engine creates, in the order Access stores it.
    object(idTables, idRoot, QStringLiteral("Tables"), typeContainer, who.engine, flagSystem, nullptr);
    object(idDatabases, idRoot, QStringLiteral("Databases"), typeContainer, who.engine, flagSystem,
           nullptr);
    object(idRelationships, idRoot, QStringLiteral("Relationships"), typeContainer, who.engine,
           flagSystem, nullptr);
    object(idMSysDb, idDatabases, QStringLiteral("MSysDb"), typeDatabase, who.admin, flagSystem,
           nullptr);
    const QList<SystemTableDef> system = systemTables(format);
    for (int i = 0; i < system.size(); ++i) {
        object(systemPages[i], idTables, system[i].name, typeTable, who.engine, flagSystem,
               nullptr);
    }
    // The containers Access adds for its own objects.
    const QStringList accessContainers{
        QStringLiteral("DataAccessPages"), QStringLiteral("Forms"), QStringLiteral("Modules"),
        QStringLiteral("Reports"), QStringLiteral("Scripts"), QStringLiteral("SysRel"),
    };
    for (int i = 0; i < accessContainers.size(); ++i) {
        object(idFirstAccessObject + quint32(i), idRoot, accessContainers[i], typeContainer,
               who.admin, 0, nullptr);
    }
    for (const CatalogTable &t : userTables)
        object(t.tdefPage, idTables, QString(), typeTable, who.admin, 0, &t.encodedName);
    if (!ok)
        return std::nullopt;

    // Rights as a new database grants them: the creator of a table gets all
    // but "administer", the system tables can be read, and the Admins group
    // may change what it needs to.
    grant(idTables, {{&who.creator, acmCreatorDefaults, true},
                     {&who.admin, acmTableFull, true},
                     {&who.admins, acmTableFull, true},
                     {&who.users, acmTableFull, true}});
    grant(idDatabases, {{&who.admin, 0x60000, false}});
    grant(idRelationships, {{&who.creator, acmCreatorDefaults, true},
                            {&who.admin, 0x60001, false},
                            {&who.admins, acmFull, true},
                            {&who.users, acmFull, true}});
    grant(idMSysDb, {{&who.admin, 0x6000e, false},
                     {&who.users, 0x0000e, false},
                     {&who.admins, 0x6000e, false}});
    const quint32 tableGrants[4][3] = {
        // admin, admins, users (0: none)
        {0x60000, 0x60054, 0x14}, // MSysObjects
        {0x60000, 0x60054, 0}, // MSysACEs
        {0x60000, 0x60014, 0x14}, // MSysQueries
        {0xe0000, 0x60014, 0x14}, // MSysRelationships
    };
    for (int i = 0; i < system.size(); ++i) {
        grant(systemPages[i], {{&who.admin, tableGrants[i][0], false},
                               {&who.admins, tableGrants[i][1], false}});
        if (tableGrants[i][2])
            grant(systemPages[i], {{&who.users, tableGrants[i][2], false}});
    }
    for (int i = 0; i < accessContainers.size(); ++i) {
        grant(idFirstAccessObject + quint32(i), {{&who.users, acmFull, true},
                                                 {&who.admins, acmFull, true},
                                                 {&who.admin, acmFull, true},
                                                 {&who.creator, acmFull, true}});
    }
    for (const CatalogTable &t : userTables) {
        grant(t.tdefPage, {{&who.admin, acmTableFull, false},
                           {&who.admins, acmTableFull, false},
                           {&who.users, acmTableFull, false}});
    }
    return out;
}

} // namespace jet::detail
