// quvexa-check: checks a whole list of identity numbers from the command
// line; the window's list drop runs the same check.
#include "listcheck/listcheck.h"
#include "listcheck/summarycounts.h"
#include "tools/quvexa-check/commandline.h"
#include "tools/quvexa-check/helptext.h"
#include "tools/quvexa-check/progressbar.h"

#include "quvexa_config.h"

#include "platform/console.h"
#include "region/lookup/libmdbenvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <cstdio>
#include <functional>

namespace {

using namespace quvexacheck;

// The counts after a checked list: rows, each verdict, each document type,
// then the duplicates and the cross-check when they ran. On standard output
// for --summary, whose counts are the result; on standard error beside the
// rows a run writes.
void writeCounts(QTextStream &out, const listcheck::Summary &summary, const listcheck::RunOptions &options)
{
    for (const auto &[label, count] :
         listcheck::summaryCounts(summary, options.language, options.duplicates, options.crossCheck))
        out << label << "\t" << count << "\n";
}

// Checks the list, with a progress bar when standard error is a terminal,
// then reports the rows with problems and the counts, or why it failed.
int check(const CommandLine &line)
{
    const bool terminal = platform::isTerminal(stderr);
    ProgressBar bar(stderr);
    std::function<void(const listcheck::Progress &)> progress;
    if (terminal)
        progress = [&bar](const listcheck::Progress &p) { bar.show(p); };

    listcheck::Summary summary;
    const bool ok = listcheck::checkList(line.input, line.output, line.run, &summary, progress, nullptr, nullptr);
    if (terminal)
        bar.clear();
    QTextStream err(stderr);
    // What was read, first: the clerk sees at once whether it was the
    // column and header meant.
    for (const QString &checked : listcheck::checkedLines(summary, line.run.language))
        err << checked << "\n";
    for (const listcheck::Problem &problem : summary.problems)
        err << kProgram << ": " << listcheck::problemText(problem) << "\n";
    if (!ok) {
        err << kProgram << ": " << listcheck::problemText(summary.failure)
            << (summary.noNumberColumn ? "; name it with --column" : "") << "\n";
        return summary.badOption ? kExitUsage : kExitFailure;
    }
    if (line.run.summaryOnly) {
        err.flush();
        QTextStream out(stdout);
        writeCounts(out, summary, line.run);
    } else {
        writeCounts(err, summary, line.run);
    }
    return kExitSuccess;
}

} // namespace

int main(int argc, char *argv[])
{
    region::clearLibmdbEnvironment();
    const platform::ConsoleSession console;
    QCoreApplication app(argc, argv);
    const CommandLine line = parseCommandLine(
        app.arguments().mid(1), QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("sfzq6.mdb")));
    switch (line.action) {
    case Action::Check:
        return check(line);
    case Action::ShowHelp:
        QTextStream(stdout) << helpText();
        break;
    case Action::ShowVersion:
        QTextStream(stdout) << kProgram << " " << QUVEXA_VERSION << "\n";
        break;
    case Action::Reject:
        QTextStream(stderr) << usageErrorText(line.error);
        break;
    }
    return exitStatusOf(line.action);
}
