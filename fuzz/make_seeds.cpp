// Writes the seed corpus of the lookup fuzzer: small databases from the
// writer covering the shapes the lookup meets (both formats, several pages,
// NULLs, duplicates, missing table or column, extra columns), and the same
// tables edited as Access edits them (moved and deleted rows, appended pages
// with a page-based usage map, memo names).

#include "tests/lookup/accessedits.h"
#include "region/writer/mdbwriter.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <functional>

using namespace jet;

namespace {

TableSpec cityTable(int rows)
{
    TableSpec t{QStringLiteral("city"), {{QStringLiteral("code"), 6}, {QStringLiteral("name"), 40}}, {}};
    t.rows = {{QStringLiteral("110000"), QStringLiteral("北京市")},
              {QStringLiteral("110100"), QStringLiteral("市辖区")},
              {QStringLiteral("110105"), QStringLiteral("朝阳区")},
              {QStringLiteral("123456"), std::nullopt},
              {QStringLiteral("123400"), QStringLiteral("Ascii name")}};
    for (int i = 0; i < rows; ++i)
        t.rows.append({QString::number(200000 + i), QStringLiteral("区%1").arg(i)});
    return t;
}

bool write(const QString &dir, const char *name, const DatabaseSpec &database)
{
    QString error;
    if (!writeDatabaseFile(dir + QLatin1Char('/') + QLatin1String(name), database, &error)) {
        std::fprintf(stderr, "%s: %s\n", name, qPrintable(error));
        return false;
    }
    return true;
}

bool writeBytes(const QString &dir, const char *name, const QByteArray &bytes)
{
    QFile f(dir + QLatin1Char('/') + QLatin1String(name));
    if (bytes.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "%s: not written\n", name);
        return false;
    }
    return true;
}

// Writer output edited by the test editor the way Access edits it.
bool writeEdited(const QString &dir, const char *name, const std::function<bool(accessedits::AccessFile &)> &edit)
{
    QString error;
    const QByteArray base = writeDatabase({Version::Jet4, 936, {cityTable(150)}}, &error);
    accessedits::AccessFile file(base);
    return file.ok() && edit(file) && writeBytes(dir, name, file.bytes());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    bool ok = true;
    ok &= write(dir, "jet4.mdb", {Version::Jet4, 936, {cityTable(0)}});
    ok &= write(dir, "jet3.mdb", {Version::Jet3, 936, {cityTable(0)}});
    ok &= write(dir, "jet4-pages.mdb", {Version::Jet4, 936, {cityTable(400)}});
    ok &= write(dir, "jet3-pages.mdb", {Version::Jet3, 936, {cityTable(200)}});
    TableSpec extra{QStringLiteral("city"),
                    {{QStringLiteral("note"), 10}, {QStringLiteral("NAME"), 20}, {QStringLiteral("Code"), 6}},
                    {{std::nullopt, QStringLiteral("北京市"), QStringLiteral("110000")}}};
    ok &= write(dir, "jet4-order.mdb", {Version::Jet4, 936, {extra, TableSpec{QStringLiteral("other"), {{QStringLiteral("x"), 5}}, {}}}});
    ok &= write(dir, "jet4-empty.mdb", {Version::Jet4, 936, {TableSpec{QStringLiteral("city"), {{QStringLiteral("code"), 6}, {QStringLiteral("name"), 20}}, {}}}});
    ok &= write(dir, "jet4-nocolumn.mdb", {Version::Jet4, 936, {TableSpec{QStringLiteral("city"), {{QStringLiteral("code"), 6}}, {{QStringLiteral("110000")}}}}});
    ok &= write(dir, "jet4-notable.mdb", {Version::Jet4, 936, {TableSpec{QStringLiteral("town"), {{QStringLiteral("code"), 6}, {QStringLiteral("name"), 20}}, {{QStringLiteral("110000"), QStringLiteral("北京市")}}}}});
    using accessedits::AccessFile;
    const QString longName = QStringLiteral("很长的名字").repeated(30);
    ok &= writeEdited(dir, "jet4-edited-moved.mdb", [&](AccessFile &f) {
        return f.rename(QStringLiteral("110105"), longName) && f.remove(QStringLiteral("110100"));
    });
    ok &= writeEdited(dir, "jet4-edited-appended.mdb", [](AccessFile &f) {
        return f.append({{QStringLiteral("900000"), QStringLiteral("新区")}, {QStringLiteral("900001"), std::nullopt}},
                        accessedits::MapKind::Pages);
    });
    ok &= writeEdited(dir, "jet4-edited-memo-row.mdb", [](AccessFile &f) {
        return f.nameToMemo(accessedits::MemoStorage::OneRow);
    });
    ok &= writeEdited(dir, "jet4-edited-memo-chain.mdb", [](AccessFile &f) {
        return f.nameToMemo(accessedits::MemoStorage::Chain);
    });
    return ok ? 0 : 1;
}
