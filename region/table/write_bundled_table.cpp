// Build step: writes the bundled region database as C++ source, its bytes
// and its table `city` as the guarded reader reads it, so that a list check
// on the unchanged file need not read it again (region/table/bundledtable).
//
//   write_bundled_table DB OUT.cpp

#include "region/lookup/citytable.h"
#include "region/table/regiontable.h"

#include <QFile>

#include <cstdio>
#include <string>

namespace {

// Bytes as a string literal, each as a three-digit octal escape (no escape
// can run into the next character), a new line of source every 64 bytes.
void appendLiteral(std::string &out, const char *data, std::size_t size)
{
    out += '"';
    for (std::size_t i = 0; i < size; ++i) {
        char escape[5];
        std::snprintf(escape, sizeof escape, "\\%03o", static_cast<unsigned char>(data[i]));
        out += escape;
        if (i % 64 == 63 && i + 1 < size)
            out += "\"\n    \"";
    }
    out += '"';
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: write_bundled_table DB OUT.cpp\n");
        return 2;
    }
    const QString db = QString::fromLocal8Bit(argv[1]);
    QFile file(db);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(file.errorString()));
        return 1;
    }
    const QByteArray bytes = file.readAll();
    const region::CityTable table = region::readCityTable(db);
    if (table.status != region::LookupStatus::Found) {
        std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(region::describe(table.status)));
        return 1;
    }

    std::string out = "// Written by write_bundled_table from the bundled sfzq6.mdb at build time.\n"
                      "#include \"region/table/bundledtabledata.h\"\n\n"
                      "namespace region::bundled {\n\n"
                      "const std::size_t kFileSize = "
        + std::to_string(bytes.size()) + ";\nconst char kFile[] =\n    ";
    appendLiteral(out, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    out += ";\n\nconst RegionTable::Row kRows[] = {\n";
    for (const region::CityRow &row : table.rows) {
        const QByteArray name = row.name.toUtf8();
        out += "    {" + std::to_string(region::RegionTable::sixDigitCode(row.code)) + ", {";
        appendLiteral(out, name.constData(), static_cast<std::size_t>(name.size()));
        out += ", " + std::to_string(name.size()) + "}, " + (row.nameIsNull ? "true" : "false") + "},\n";
    }
    out += "};\nconst std::size_t kRowCount = " + std::to_string(table.rows.size()) + ";\n\n"
        + "} // namespace region::bundled\n";

    QFile target(QString::fromLocal8Bit(argv[2]));
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || target.write(out.data(), static_cast<qint64>(out.size())) != static_cast<qint64>(out.size())
        || !target.flush()) {
        std::fprintf(stderr, "%s: %s\n", argv[2], qPrintable(target.errorString()));
        return 1;
    }
    return 0;
}
