// gencorpus: writes a deterministic labelled list of identity numbers to
// standard output, for the list check's benchmarks and cross-check.
#include "tools/gencorpus/corpus.h"
#include "tools/gencorpus/corpuscodes.h"

#include "region/lookup/citytable.h"
#include "region/table/regiontable.h"

#include "platform/console.h"
#include "region/lookup/libmdbenvironment.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QTextStream>

#include <cstdio>

namespace {

const char *const kHelp = "Usage: gencorpus [OPTION]...\n"
                          "Write a deterministic list of identity numbers to standard output, each\n"
                          "made to get one verdict of quvexa-check: a CSV file with the header\n"
                          "label,身份证号码 and rows such as valid,11010519491231002X.\n"
                          "\n"
                          "Options:\n"
                          "  --rows=N             rows to write (default 1000000)\n"
                          "  --seed=N             seed of the sequence (default 1)\n"
                          "  --today=YYYY-MM-DD   the day of the check the labels assume (default\n"
                          "                       2025-06-30); check with the same --today\n"
                          "  --db=FILE            region database whose codes are known (default:\n"
                          "                       sfzq6.mdb beside the program)\n"
                          "  --plain              numbers only, one a line, no header and no labels\n"
                          "  --help               display this help and exit\n";

int usageError(const QString &message)
{
    QTextStream(stderr) << "gencorpus: " << message << "\nTry 'gencorpus --help'.\n";
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    region::clearLibmdbEnvironment();
    const platform::ConsoleSession console; // the same bytes on every system
    QCoreApplication app(argc, argv);
    corpus::CorpusOptions options;
    qint64 rows = 1000000;
    QString db = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("sfzq6.mdb"));
    for (const QString &arg : app.arguments().mid(1)) {
        const QString name = arg.section(QLatin1Char('='), 0, 0);
        const QString value = arg.section(QLatin1Char('='), 1);
        bool ok = true;
        if (arg == QLatin1String("--help")) {
            QTextStream(stdout) << QString::fromUtf8(kHelp);
            return 0;
        } else if (arg == QLatin1String("--plain")) {
            options.labels = false;
        } else if (name == QLatin1String("--rows")) {
            rows = value.toLongLong(&ok);
            ok = ok && rows >= 0;
        } else if (name == QLatin1String("--seed")) {
            options.seed = value.toULongLong(&ok);
        } else if (name == QLatin1String("--today")) {
            const QDate d = QDate::fromString(value, Qt::ISODate);
            ok = d.isValid();
            options.today = static_cast<std::uint32_t>(d.year() * 10000 + d.month() * 100 + d.day());
        } else if (name == QLatin1String("--db")) {
            db = value;
        } else {
            return usageError(QStringLiteral("unknown option '%1'").arg(arg));
        }
        if (!ok)
            return usageError(QStringLiteral("bad value in '%1'").arg(arg));
    }

    const region::CityTable table = region::readCityTable(db);
    if (table.status != region::LookupStatus::Found) {
        QTextStream(stderr) << "gencorpus: " << db << ": " << region::describe(table.status) << "\n";
        return 1;
    }
    std::vector<std::uint32_t> codes = corpus::regionCodes(table);
    if (codes.empty()) {
        QTextStream(stderr) << "gencorpus: " << db << ": no six-digit region codes\n";
        return 1;
    }

    corpus::Generator generator(std::move(codes), options);
    std::string out = generator.header();
    for (qint64 i = 0; i < rows; ++i) {
        generator.appendRow(out);
        if (out.size() >= (1u << 20)) {
            if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size())
                return 1;
            out.clear();
        }
    }
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
        return 1;
    return 0;
}
