// regiondb: builds the region database (table "city") from a CSV list of
// GB/T 2260 codes, and lists a database's city table back.
#include "region/list/regiondatabase.h"
#include "tools/regiondb/citylisting.h"

#include "platform/console.h"
#include "quvexa_config.h"
#include "region/lookup/libmdbenvironment.h"
#include "region/lookup/regionlookup.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <functional>

namespace {

const char *const helpText = "Usage: regiondb COMMAND ARGUMENTS\n"
                             "\n"
                             "Builds and reads the region database: an Access 2000 (Jet 4) file whose\n"
                             "table \"city\" has the text columns code and name, one row per GB/T 2260\n"
                             "region code.\n"
                             "\n"
                             "Commands:\n"
                             "  write INPUT.csv OUTPUT.mdb  Write OUTPUT.mdb from the regions in INPUT.csv.\n"
                             "                              The database is written to a temporary file\n"
                             "                              beside OUTPUT.mdb and renamed into place, so an\n"
                             "                              error leaves an existing OUTPUT.mdb unchanged.\n"
                             "  list FILE.mdb               Print the rows of table \"city\" in stored order,\n"
                             "                              as code,name lines.\n"
                             "  lookup FILE.mdb NUMBER      Print the province, city and county names the\n"
                             "                              query window shows for an identity number (or\n"
                             "                              a region code), one labelled line each.\n"
                             "  --help                      Show this text.\n"
                             "  --version                   Show the version.\n"
                             "\n"
                             "CSV format: UTF-8 text, one region a line as a six-digit code, a comma and\n"
                             "the name, for example\n"
                             "    100000,北京市\n"
                             "The first line may be the header code,name. Blank lines are skipped; a\n"
                             "byte order mark and CR LF line ends are accepted. Names cannot contain\n"
                             "commas (there is no quoting). A code listed again is kept, in order, with\n"
                             "a warning: the lookup finds the first.\n"
                             "\n"
                             "The catalog of the database dates its objects 2000-01-01, or the time\n"
                             "SOURCE_DATE_EPOCH gives (seconds since 1970), so a list always gives the\n"
                             "same file.\n"
                             "\n"
                             "Errors are reported as FILE:LINE: message; the exit status is then 1\n"
                             "(2 for a wrong command line).\n";

int usageError(const QString &message)
{
    QTextStream(stderr) << "regiondb: " << message << "\nTry 'regiondb --help'.\n";
    return 2;
}

int runWrite(const QStringList &args)
{
    if (args.size() != 2)
        return usageError(QStringLiteral("write takes INPUT.csv and OUTPUT.mdb"));
    QTextStream err(stderr);
    QList<region::RegionRow> regions;
    QString error;
    QStringList warnings;
    if (!region::readRegionsCsv(args[0], &regions, &error, &warnings)) {
        err << error << '\n';
        return 1;
    }
    for (const QString &warning : warnings)
        err << warning << '\n';
    jet::DatabaseSpec database = region::regionDatabase(regions);
    if (qEnvironmentVariableIsSet("SOURCE_DATE_EPOCH")) {
        bool ok = false;
        database.created = qEnvironmentVariable("SOURCE_DATE_EPOCH").toLongLong(&ok);
        if (!ok || database.created < 0) {
            err << "regiondb: SOURCE_DATE_EPOCH is not a number of seconds\n";
            return 1;
        }
    }
    if (!jet::writeDatabaseFile(args[1], database, &error)) {
        err << args[1] << ": cannot write: " << error << '\n';
        return 1;
    }
    return 0;
}

int runList(const QStringList &args)
{
    if (args.size() != 1)
        return usageError(QStringLiteral("list takes one FILE.mdb"));
    QTextStream out(stdout);
    QString error;
    if (!listCities(args[0], out, &error)) {
        out.flush();
        QTextStream(stderr) << error << '\n';
        return 1;
    }
    return 0;
}

// The window's three lookups, through the same keys and lookup it uses.
int runLookup(const QStringList &args)
{
    if (args.size() != 2)
        return usageError(QStringLiteral("lookup takes FILE.mdb and NUMBER"));
    std::unique_ptr<region::Connection> cn;
    std::unique_ptr<region::Recordset> rs;
    const QString &number = args[1];
    const struct {
        const char *label;
        QString key;
    } levels[] = {{"province", region::provinceKey(number)},
                  {"city", region::cityKey(number)},
                  {"county", region::countyKey(number)}};
    QTextStream out(stdout);
    for (const auto &level : levels) {
        const region::LookupResult r = region::lookupName(cn, rs, args[0], level.key);
        if (r.status != region::LookupStatus::Found && r.status != region::LookupStatus::NotFound) {
            out.flush();
            QTextStream(stderr) << args[0] << ": " << region::describe(r.status) << '\n';
            return 1;
        }
        out << level.label << ' ' << level.key << ": " << r.name << '\n';
    }
    return 0;
}

struct Command {
    const char *name;
    std::function<int(const QStringList &)> run;
};

} // namespace

int main(int argc, char **argv)
{
    region::clearLibmdbEnvironment();
    const platform::ConsoleSession console; // the same bytes on every system
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usageError(QStringLiteral("no command given"));
    const QString command = args.takeFirst();
    if (command == u"--help" || command == u"-h" || command == u"help") {
        std::fputs(helpText, stdout);
        return 0;
    }
    if (command == u"--version") {
        std::fputs("regiondb (Quvexa) " QUVEXA_VERSION "\n", stdout);
        return 0;
    }
    const Command commands[] = {
        {"write", runWrite},
        {"list", runList},
        {"lookup", runLookup},
    };
    for (const Command &c : commands) {
        if (command == QLatin1StringView(c.name))
            return c.run(args);
    }
    return usageError(QStringLiteral("unknown command '%1'").arg(command));
}
