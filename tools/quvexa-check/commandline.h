#pragma once
// quvexa-check's command line read into what the program does: a check with
// its options, the help, the version, or a refusal with what is wrong.
// Read by QCommandLineParser with the options of optiontable.h.

#include "listcheck/listcheck.h"

#include <QString>
#include <QStringList>

namespace quvexacheck {

// The exit statuses, as the help lists them.
constexpr int kExitSuccess = 0; // the list was checked (or the help or version shown)
constexpr int kExitFailure = 1; // the input or the database unreadable, the output not written
constexpr int kExitUsage = 2;   // a wrong command line

enum class Action {
    Check,       // check input into output
    ShowHelp,    // --help
    ShowVersion, // --version
    Reject,      // a wrong command line: error says why
};

struct CommandLine {
    Action action = Action::Check;
    listcheck::RunOptions run;
    QString input;                        // "-" for standard input
    QString output = QStringLiteral("-"); // "-" for standard output
    QString error;                        // Reject: what is wrong, for usageErrorText
};

// The exit status of an action that checks nothing.
constexpr int exitStatusOf(Action action) { return action == Action::Reject ? kExitUsage : kExitSuccess; }

// The command line's arguments, without the program's name. defaultDb is
// the region database when --db names none.
CommandLine parseCommandLine(const QStringList &arguments, const QString &defaultDb);

// What goes to standard error for a wrong command line: the error and where
// to find the options.
QString usageErrorText(const QString &error);

// The program's name, as the messages start.
inline constexpr char kProgram[] = "quvexa-check";

} // namespace quvexacheck
