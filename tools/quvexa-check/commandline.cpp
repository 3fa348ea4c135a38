#include "tools/quvexa-check/commandline.h"

#include "tools/quvexa-check/optiontable.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QHash>

namespace quvexacheck {
namespace {

// An option's name as written on the command line: "-o", "--output".
QString dashed(const QString &name) { return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name; }

CommandLine rejected(const QString &error)
{
    CommandLine line;
    line.action = Action::Reject;
    line.error = error;
    return line;
}

// What is wrong with options that are right one by one.
QString conflict(const CommandLine &line)
{
    const listcheck::RunOptions &run = line.run;
    if (run.summaryOnly && line.output != QLatin1String("-"))
        return QStringLiteral("--summary writes no rows; leave out -o");
    if (run.summaryOnly && run.onlyProblems)
        return QStringLiteral("--summary writes no rows; leave out --only-problems");
    if (!run.crossCheck && (!run.sexColumn.isEmpty() || !run.birthColumn.isEmpty()))
        return QStringLiteral("--no-cross-check leaves the sex and birth-date columns unread");
    if (!run.summaryOnly && line.output == QLatin1String("-") && run.outputFormat == listcheck::OutputFormat::Xlsx)
        return QStringLiteral("a workbook cannot be written to standard output; name it with -o FILE.xlsx");
    return {};
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments, const QString &defaultDb)
{
    const std::span<const OptionEntry> table = optionTable();
    QCommandLineParser parser;
    // GNU style, as the help writes the options: "-o FILE", "--output=FILE";
    // options may follow INPUT, and "--" ends them.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    QHash<QString, const OptionEntry *> byName;
    for (const OptionEntry &entry : table) {
        QStringList names;
        if (entry.shortName)
            names << QLatin1String(entry.shortName);
        names << QLatin1String(entry.longName);
        for (const QString &name : std::as_const(names))
            byName.insert(name, &entry);
        QCommandLineOption option(names, QString::fromUtf8(entry.help));
        if (entry.hasValue())
            option.setValueName(QLatin1String(entry.valueName));
        parser.addOption(option);
    }
    const bool parsed = parser.parse(QStringList{QLatin1String(kProgram)} + arguments);
    if (!parser.unknownOptionNames().isEmpty())
        return rejected(QStringLiteral("unknown option '%1'").arg(dashed(parser.unknownOptionNames().constFirst())));

    // Besides unknown options the parser fails on two things: an option
    // without its value, which can only be the last argument and is told by
    // a value too few, and a value given to an option that takes none
    // ("--summary=yes"), which only its message names.
    QHash<const OptionEntry *, qsizetype> occurrences;
    for (const QString &name : parser.optionNames())
        ++occurrences[byName.value(name)];
    bool valueMissing = false;
    for (auto found = occurrences.cbegin(); found != occurrences.cend(); ++found) {
        const OptionEntry *entry = found.key();
        if (entry->hasValue() && parser.values(QLatin1String(entry->longName)).size() < found.value())
            valueMissing = true;
    }
    if (!parsed && !valueMissing)
        return rejected(parser.errorText());

    // The options in the order given, each occurrence with its own value: a
    // later one overrides an earlier one, across --encoding and
    // --input-encoding too. The one without its value comes last, so the
    // options before it have been taken by then.
    CommandLine line;
    line.run.dbFile = defaultDb;
    QHash<const OptionEntry *, qsizetype> taken;
    for (const QString &name : parser.optionNames()) {
        const OptionEntry *entry = byName.value(name);
        QString value;
        if (entry->hasValue()) {
            const QStringList values = parser.values(name);
            const qsizetype occurrence = taken[entry]++;
            if (occurrence >= values.size())
                return rejected(QStringLiteral("option '%1' needs a value").arg(dashed(name)));
            value = values.at(occurrence);
        }
        const QString error = entry->take(line, dashed(QLatin1String(entry->longName)), value);
        if (!error.isEmpty())
            return rejected(error);
        if (line.action != Action::Check)
            return line;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1)
        return rejected(QStringLiteral("more than one INPUT: '%1'").arg(positional.at(1)));
    if (positional.isEmpty())
        return rejected(QStringLiteral("no INPUT given"));
    line.input = positional.constFirst();
    if (const QString error = conflict(line); !error.isEmpty())
        return rejected(error);
    return line;
}

QString usageErrorText(const QString &error)
{
    return QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(QLatin1String(kProgram), error);
}

} // namespace quvexacheck
