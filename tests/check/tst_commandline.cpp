// quvexa-check's command line read without starting the program: what each
// command line asks for, the options it sets, or the error and exit status
// of a wrong one; and the help's options against the parser's.
#include "tools/quvexa-check/commandline.h"
#include "tools/quvexa-check/helptext.h"
#include "tools/quvexa-check/optiontable.h"

#include <QRegularExpression>
#include <QtTest>

using quvexacheck::Action;
using quvexacheck::CommandLine;

namespace {

// The default database handed to every parse; described() leaves out db= when the parsed database
// still equals this value, so only a row that passes --db shows one.
const QString kDefaultDb = QStringLiteral("/opt/quvexa/sfzq6.mdb");

// Every test parses through here, so each parse gets the same default database that described()
// compares against.
CommandLine parse(const QStringList &arguments) { return quvexacheck::parseCommandLine(arguments, kDefaultDb); }

// A check's settings that differ from a check of INPUT alone, in a fixed
// order, as "name=value" or a bare name for a switch.
QString described(const CommandLine &line)
{
    // A short alias for the check settings, which hold everything but the input and output.
    const listcheck::RunOptions &run = line.run;
    // The input always comes first, even when it is "-", so every expected string starts with
    // "input=".
    QStringList parts{QStringLiteral("input=") + line.input};
    // The part is built even when it is then dropped. The order of the add calls fixes the order
    // in the result, so expected strings follow this order and not the order of the arguments:
    // "values after =" passes --format before --sheet but expects "sheet=名单 format=xlsx".
    const auto add = [&parts](bool differs, const QString &part) {
        if (differs)
            parts << part;
    };
    // An output of "-" is left out, so a row without -o, such as "CSV to standard output", shows
    // no output=.
    add(line.output != QLatin1String("-"), QStringLiteral("output=") + line.output);
    add(run.dbFile != kDefaultDb, QStringLiteral("db=") + run.dbFile);
    // Zero is the unset value here; the parser itself refuses "-j 0" (see "no jobs"), so zero can
    // only mean that no count was given.
    add(run.jobs != 0, QStringLiteral("jobs=%1").arg(run.jobs));
    // Unset dates are invalid QDates. ISO format prints YYYY-MM-DD, so "--today 2024-06-30" reads
    // back exactly as it was typed.
    add(run.today.isValid(), QStringLiteral("today=") + run.today.toString(Qt::ISODate));
    add(run.ageOn.isValid(), QStringLiteral("age-on=") + run.ageOn.toString(Qt::ISODate));
    add(!run.column.isEmpty(), QStringLiteral("column=") + run.column);
    add(!run.sheet.isEmpty(), QStringLiteral("sheet=") + run.sheet);
    add(!run.sexColumn.isEmpty(), QStringLiteral("sex-column=") + run.sexColumn);
    add(!run.birthColumn.isEmpty(), QStringLiteral("birth-column=") + run.birthColumn);
    // Only English is named, so --lang=zh gives the same string as no --lang at all ("Chinese
    // named").
    add(run.language == identity::Language::English, QStringLiteral("lang=en"));
    // The encodings are shown in the spelling the rows pass, for example "GB18030" or "cp936", not
    // in a single canonical name.
    add(!run.inputEncoding.isEmpty(), QStringLiteral("input-encoding=") + QString::fromLatin1(run.inputEncoding));
    add(!run.outputEncoding.isEmpty(), QStringLiteral("output-encoding=") + QString::fromLatin1(run.outputEncoding));
    // Only Csv and Xlsx are named; a format that is neither of them adds nothing.
    add(run.outputFormat == listcheck::OutputFormat::Csv, QStringLiteral("format=csv"));
    add(run.outputFormat == listcheck::OutputFormat::Xlsx, QStringLiteral("format=xlsx"));
    // Switches appear as bare names. Duplicates and cross-check are on unless turned off, so they
    // are reported only when their "no-" switch has cleared them.
    add(run.summaryOnly, QStringLiteral("summary"));
    add(run.onlyProblems, QStringLiteral("only-problems"));
    add(!run.duplicates, QStringLiteral("no-duplicates"));
    add(!run.crossCheck, QStringLiteral("no-cross-check"));
    // Joined with single spaces; no row uses a value with a space in it, so the pieces stay
    // readable.
    return parts.join(QLatin1Char(' '));
}

// The options the help lists: each one's long name, and whether it takes a
// value ("--output=FILE").
struct HelpOption {
    // The long name without its leading "--", as captured by the pattern in helpOptions().
    QString name;
    // True when the help line shows "=VALUE" right after the name.
    bool hasValue;
};

// Reads the help text line by line and keeps only the lines that introduce an option, in the order
// the help lists them.
QList<HelpOption> helpOptions()
{
    // A match needs two spaces of indent, then either a short form such as "-o, " or four spaces
    // standing in for one, then "--name" in lowercase letters and hyphens, and optionally "=" plus
    // text with no spaces. Headings and wrapped description lines fail to match and are skipped.
    // The pattern is static, so it is compiled once.
    static const QRegularExpression option(QStringLiteral("^  (?:-[a-z], |    )--([a-z-]+)(=\\S+)?"));
    QList<HelpOption> options;
    for (const QString &line : quvexacheck::helpText().split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = option.match(line);
        // hasCaptured(2) is true only when the "=..." group took part in the match.
        if (m.hasMatch())
            options.append({m.captured(1), m.hasCaptured(2)});
    }
    return options;
}

} // namespace

// Four data-driven tests. Each slot has a matching _data slot whose rows QtTest runs one at a
// time.
class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void checks_data();
    void checks();
    void endsWithoutCheck_data();
    void endsWithoutCheck();
    void wrong_data();
    void wrong();
    void helpListsTheParsersOptions_data();
    void helpListsTheParsersOptions();
};

// Each row pairs a command line that must be accepted with the described() string of its settings.
void TestCommandLine::checks_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("settings");

    QTest::newRow("input alone") << QStringList{QStringLiteral("list.csv")} << QStringLiteral("input=list.csv");
    QTest::newRow("standard input") << QStringList{QStringLiteral("-")} << QStringLiteral("input=-");
    // Options may follow INPUT; their position does not matter.
    QTest::newRow("options after the input")
        << QStringList{QStringLiteral("list.csv"), QStringLiteral("-o"), QStringLiteral("out.csv"),
                       QStringLiteral("--lang"), QStringLiteral("en")}
        << QStringLiteral("input=list.csv output=out.csv lang=en");
    // Values joined with "=" and non-ASCII file, sheet and column names pass through unchanged.
    QTest::newRow("values after =") << QStringList{QStringLiteral("--output=名册-核验结果.xlsx"),
                                                   QStringLiteral("--format=xlsx"), QStringLiteral("--sheet=名单"),
                                                   QStringLiteral("名册.xlsx")}
                                    << QStringLiteral(
                                           "input=名册.xlsx output=名册-核验结果.xlsx sheet=名单 format=xlsx");
    // A repeated output does not count as an error; the later one replaces the earlier.
    QTest::newRow("the last output counts")
        << QStringList{QStringLiteral("a"), QStringLiteral("-o"), QStringLiteral("x"), QStringLiteral("--output"),
                       QStringLiteral("y")}
        << QStringLiteral("input=a output=y");
    // The argument after -o is taken as its value even though it looks like an option, so
    // --summary here is a file name, not the switch.
    QTest::newRow("an output named like an option")
        << QStringList{QStringLiteral("-o"), QStringLiteral("--summary"), QStringLiteral("a")}
        << QStringLiteral("input=a output=--summary");
    // After "--", an argument that begins with a dash is the INPUT rather than an option.
    QTest::newRow("-- ends the options") << QStringList{QStringLiteral("--"), QStringLiteral("-x.csv")}
                                         << QStringLiteral("input=-x.csv");
    // --encoding sets both the input and the output encoding.
    QTest::newRow("one encoding for both")
        << QStringList{QStringLiteral("--encoding"), QStringLiteral("gbk"), QStringLiteral("a")}
        << QStringLiteral("input=a input-encoding=gbk output-encoding=gbk");
    // Later options override earlier ones: --encoding replaces the input encoding set before it.
    QTest::newRow("--encoding after --input-encoding")
        << QStringList{QStringLiteral("--input-encoding=utf-8"), QStringLiteral("--encoding=GB18030"),
                       QStringLiteral("a")}
        << QStringLiteral("input=a input-encoding=GB18030 output-encoding=GB18030");
    // An --output-encoding given after --encoding replaces only the output side, and the input
    // keeps cp936.
    QTest::newRow("--output-encoding after --encoding")
        << QStringList{QStringLiteral("--encoding=cp936"), QStringLiteral("--output-encoding"), QStringLiteral("utf8"),
                       QStringLiteral("a")}
        << QStringLiteral("input=a input-encoding=cp936 output-encoding=utf8");
    QTest::newRow("-j") << QStringList{QStringLiteral("-j"), QStringLiteral("4"), QStringLiteral("a")}
                        << QStringLiteral("input=a jobs=4");
    // 256 is the highest count accepted; 257 is rejected in "too many jobs".
    QTest::newRow("--jobs, the most") << QStringList{QStringLiteral("--jobs=256"), QStringLiteral("a")}
                                      << QStringLiteral("input=a jobs=256");
    // 2024-02-29 is a real leap day and is accepted, while 2023-02-29 is rejected in "bad age
    // day".
    QTest::newRow("days") << QStringList{QStringLiteral("--today"), QStringLiteral("2024-06-30"),
                                         QStringLiteral("--age-on=2024-02-29"), QStringLiteral("a")}
                          << QStringLiteral("input=a today=2024-06-30 age-on=2024-02-29");
    // Columns are given by header name or by number, such as sex-column=2.
    QTest::newRow("columns") << QStringList{QStringLiteral("--column=证件号码"), QStringLiteral("--sex-column=2"),
                                            QStringLiteral("--birth-column"), QStringLiteral("出生日期"),
                                            QStringLiteral("a")}
                             << QStringLiteral("input=a column=证件号码 sex-column=2 birth-column=出生日期");
    QTest::newRow("switches") << QStringList{QStringLiteral("--only-problems"), QStringLiteral("--no-duplicates"),
                                             QStringLiteral("--no-cross-check"), QStringLiteral("a")}
                              << QStringLiteral("input=a only-problems no-duplicates no-cross-check");
    QTest::newRow("summary") << QStringList{QStringLiteral("--summary"), QStringLiteral("a")}
                             << QStringLiteral("input=a summary");
    // --summary goes with --format=xlsx and the output left at "-"; compare "workbook to standard
    // output", where an explicit "-o -" is rejected.
    QTest::newRow("summary of a workbook")
        << QStringList{QStringLiteral("--summary"), QStringLiteral("--format=xlsx"), QStringLiteral("a")}
        << QStringLiteral("input=a format=xlsx summary");
    QTest::newRow("CSV to standard output")
        << QStringList{QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("a")}
        << QStringLiteral("input=a format=csv");
    QTest::newRow("Chinese named") << QStringList{QStringLiteral("--lang=zh"), QStringLiteral("a")}
                                   << QStringLiteral("input=a");
    QTest::newRow("database") << QStringList{QStringLiteral("--db"), QStringLiteral("other.mdb"), QStringLiteral("a")}
                              << QStringLiteral("input=a db=other.mdb");
}

// QVERIFY2 prints the parser's error when a row is not accepted, so a failing row shows the
// reason.
void TestCommandLine::checks()
{
    QFETCH(QStringList, args);
    QFETCH(QString, settings);
    const CommandLine line = parse(args);
    QVERIFY2(line.action == Action::Check, qPrintable(line.error));
    QCOMPARE(described(line), settings);
}

// Rows where --help or --version decides the action; later wrong values or a missing INPUT do not
// turn these into Reject.
void TestCommandLine::endsWithoutCheck_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<Action>("action");

    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << Action::ShowHelp;
    QTest::newRow("version") << QStringList{QStringLiteral("--version")} << Action::ShowVersion;
    // --help comes first, so the unknown language after it is never reported.
    QTest::newRow("help before a wrong value")
        << QStringList{QStringLiteral("--help"), QStringLiteral("--lang"), QStringLiteral("fr")} << Action::ShowHelp;
    // --help is honoured even with no INPUT on the line.
    QTest::newRow("help with no INPUT after a value")
        << QStringList{QStringLiteral("-j"), QStringLiteral("2"), QStringLiteral("--help")} << Action::ShowHelp;
    // Of --version and --help, the one given first decides.
    QTest::newRow("the first of version and help")
        << QStringList{QStringLiteral("--version"), QStringLiteral("--help")} << Action::ShowVersion;
}

// Both help and version must map to the success exit status.
void TestCommandLine::endsWithoutCheck()
{
    QFETCH(QStringList, args);
    QFETCH(Action, action);
    const CommandLine line = parse(args);
    QCOMPARE(line.action, action);
    QCOMPARE(quvexacheck::exitStatusOf(line.action), quvexacheck::kExitSuccess);
}

// Each row is a rejected command line and the exact message it must produce.
void TestCommandLine::wrong_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");

    QTest::newRow("no input") << QStringList() << QStringLiteral("no INPUT given");
    QTest::newRow("only options") << QStringList{QStringLiteral("--summary")} << QStringLiteral("no INPUT given");
    // The message names the extra argument, here the second one.
    QTest::newRow("two inputs") << QStringList{QStringLiteral("a"), QStringLiteral("b")}
                                << QStringLiteral("more than one INPUT: 'b'");
    // "-" counts as an INPUT each time it is given, so standard input cannot be named twice.
    QTest::newRow("standard input twice")
        << QStringList{QStringLiteral("-"), QStringLiteral("-")} << QStringLiteral("more than one INPUT: '-'");
    // An argument after "--" is still an INPUT, so it collides with the first one.
    QTest::newRow("a second input after --")
        << QStringList{QStringLiteral("a"), QStringLiteral("--"), QStringLiteral("--b")}
        << QStringLiteral("more than one INPUT: '--b'");
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--fast"), QStringLiteral("a")}
                                    << QStringLiteral("unknown option '--fast'");
    QTest::newRow("unknown short option")
        << QStringList{QStringLiteral("-x"), QStringLiteral("a")} << QStringLiteral("unknown option '-x'");
    // An unknown option is caught even after a valid INPUT and valid options.
    QTest::newRow("unknown option after good ones")
        << QStringList{QStringLiteral("--lang"), QStringLiteral("en"), QStringLiteral("a"), QStringLiteral("--fast")}
        << QStringLiteral("unknown option '--fast'");
    // Switches refuse an attached value. This message has its own form, capitalised and ending
    // with a period, which helpListsTheParsersOptions also expects word for word.
    QTest::newRow("a value for a switch") << QStringList{QStringLiteral("--summary=yes"), QStringLiteral("a")}
                                          << QStringLiteral("Unexpected value after '--summary'.");
    // "--help=1" is rejected rather than shown as help.
    QTest::newRow("a value for help") << QStringList{QStringLiteral("--help=1")}
                                      << QStringLiteral("Unexpected value after '--help'.");
    QTest::newRow("missing value") << QStringList{QStringLiteral("a"), QStringLiteral("-o")}
                                   << QStringLiteral("option '-o' needs a value");
    QTest::newRow("missing value, long") << QStringList{QStringLiteral("a"), QStringLiteral("--db")}
                                         << QStringLiteral("option '--db' needs a value");
    // Only the first problem is reported: the bad language comes before the --jobs that has no
    // value.
    QTest::newRow("missing value after a wrong one")
        << QStringList{QStringLiteral("--lang"), QStringLiteral("fr"), QStringLiteral("a"), QStringLiteral("--jobs")}
        << QStringLiteral("unknown language 'fr' (zh or en)");
    // The date must exist on the calendar; February 30 fails.
    QTest::newRow("bad date") << QStringList{QStringLiteral("--today=2024-02-30"), QStringLiteral("a")}
                              << QStringLiteral("--today needs a date as YYYY-MM-DD, not '2024-02-30'");
    // A time part makes the value fail, even when the date itself is valid.
    QTest::newRow("date and time") << QStringList{QStringLiteral("--today=2024-01-05T10:00"), QStringLiteral("a")}
                                   << QStringLiteral("--today needs a date as YYYY-MM-DD, not '2024-01-05T10:00'");
    // Month and day must have two digits each.
    QTest::newRow("date without its zeros")
        << QStringList{QStringLiteral("--today"), QStringLiteral("2024-1-5"), QStringLiteral("a")}
        << QStringLiteral("--today needs a date as YYYY-MM-DD, not '2024-1-5'");
    QTest::newRow("bad age day") << QStringList{QStringLiteral("--age-on=2023-02-29"), QStringLiteral("a")}
                                 << QStringLiteral("--age-on needs a date as YYYY-MM-DD, not '2023-02-29'");
    // Counts run from 1 to 256 inclusive; 0, 257 and words all fail with the same message.
    QTest::newRow("no jobs") << QStringList{QStringLiteral("-j"), QStringLiteral("0"), QStringLiteral("a")}
                             << QStringLiteral("--jobs needs a number from 1 to 256, not '0'");
    QTest::newRow("too many jobs") << QStringList{QStringLiteral("--jobs=257"), QStringLiteral("a")}
                                   << QStringLiteral("--jobs needs a number from 1 to 256, not '257'");
    QTest::newRow("jobs in words") << QStringList{QStringLiteral("--jobs"), QStringLiteral("four"), QStringLiteral("a")}
                                   << QStringLiteral("--jobs needs a number from 1 to 256, not 'four'");
    QTest::newRow("bad language") << QStringList{QStringLiteral("--lang"), QStringLiteral("fr"), QStringLiteral("a")}
                                  << QStringLiteral("unknown language 'fr' (zh or en)");
    // Only the seven names in the message are accepted; the same list is used for the input and
    // the output encodings.
    QTest::newRow("bad encoding")
        << QStringList{QStringLiteral("--encoding=latin1"), QStringLiteral("a")}
        << QStringLiteral("unknown encoding 'latin1' (utf-8, utf8, gb18030, gb-18030, gbk, gb2312, cp936)");
    QTest::newRow("bad output encoding")
        << QStringList{QStringLiteral("--output-encoding"), QStringLiteral("big5"), QStringLiteral("a")}
        << QStringLiteral("unknown encoding 'big5' (utf-8, utf8, gb18030, gb-18030, gbk, gb2312, cp936)");
    QTest::newRow("bad format") << QStringList{QStringLiteral("--format=ods"), QStringLiteral("a")}
                                << QStringLiteral("unknown format 'ods' (csv or xlsx)");
    // An empty value is refused whether it comes after "=" or, as in the next row, as a separate
    // empty argument.
    QTest::newRow("empty column") << QStringList{QStringLiteral("--column="), QStringLiteral("a")}
                                  << QStringLiteral("--column needs a name or a number");
    QTest::newRow("empty sheet") << QStringList{QStringLiteral("--sheet"), QString(), QStringLiteral("a")}
                                 << QStringLiteral("--sheet needs a name or a number");
    QTest::newRow("empty sex column") << QStringList{QStringLiteral("--sex-column="), QStringLiteral("a")}
                                      << QStringLiteral("--sex-column needs a name or a number");
    QTest::newRow("empty birth column") << QStringList{QStringLiteral("--birth-column="), QStringLiteral("a")}
                                        << QStringLiteral("--birth-column needs a name or a number");
    // --summary refuses -o even when -o has a proper value.
    QTest::newRow("summary with output") << QStringList{QStringLiteral("a"), QStringLiteral("--summary"),
                                                        QStringLiteral("-o"), QStringLiteral("b")}
                                         << QStringLiteral("--summary writes no rows; leave out -o");
    QTest::newRow("summary with only problems")
        << QStringList{QStringLiteral("a"), QStringLiteral("--summary"), QStringLiteral("--only-problems")}
        << QStringLiteral("--summary writes no rows; leave out --only-problems");
    // The clash is caught in either order of the two options.
    QTest::newRow("no cross-check with a sex column")
        << QStringList{QStringLiteral("--no-cross-check"), QStringLiteral("--sex-column"), QStringLiteral("2"),
                       QStringLiteral("a")}
        << QStringLiteral("--no-cross-check leaves the sex and birth-date columns unread");
    QTest::newRow("no cross-check with a birth column")
        << QStringList{QStringLiteral("--birth-column=3"), QStringLiteral("--no-cross-check"), QStringLiteral("a")}
        << QStringLiteral("--no-cross-check leaves the sex and birth-date columns unread");
    // A workbook cannot go to "-", even when "-o -" is asked for explicitly.
    QTest::newRow("workbook to standard output")
        << QStringList{QStringLiteral("--format"), QStringLiteral("xlsx"), QStringLiteral("a"), QStringLiteral("-o"),
                       QStringLiteral("-")}
        << QStringLiteral("a workbook cannot be written to standard output; name it with -o FILE.xlsx");
}

// Beyond the action and the message, a rejection must map to the usage exit status. Its printed
// form is the program name, the error, and a hint to --help, each line ending in a newline.
void TestCommandLine::wrong()
{
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    const CommandLine line = parse(args);
    QCOMPARE(line.action, Action::Reject);
    QCOMPARE(line.error, error);
    QCOMPARE(quvexacheck::exitStatusOf(line.action), quvexacheck::kExitUsage);
    QCOMPARE(quvexacheck::usageErrorText(line.error),
             QStringLiteral("quvexa-check: %1\nTry 'quvexa-check --help' for more information.\n").arg(error));
}

// The rows come from the help text itself, so each option added to the help adds a row.
void TestCommandLine::helpListsTheParsersOptions_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("hasValue");
    const QList<HelpOption> options = helpOptions();
    // The pattern finds every option: the help lists the table's.
    QCOMPARE(options.size(), static_cast<qsizetype>(quvexacheck::optionTable().size()));
    // Each row is named after its option, so a failure names the option concerned.
    for (const HelpOption &option : options)
        QTest::newRow(qPrintable(option.name)) << option.name << option.hasValue;
}

// Each option the help lists is one the parser knows, taking a value when the
// help gives it one and refusing one otherwise.
void TestCommandLine::helpListsTheParsersOptions()
{
    QFETCH(QString, option);
    QFETCH(bool, hasValue);
    // Help names are stored without dashes, so they are added back here.
    const QString dashed = QStringLiteral("--") + option;
    // The option comes last, after INPUT, so an option that takes a value has none and the parser
    // must say so.
    const CommandLine last = parse({QStringLiteral("a"), dashed});
    // The "=1" is attached before INPUT. For an option that takes a value, "1" may still be
    // refused (by --today, for example), so only the "value after" complaint is ruled out.
    const CommandLine withValue = parse({dashed + QStringLiteral("=1"), QStringLiteral("a")});
    // Either way the parser must know the name.
    QVERIFY2(!last.error.startsWith(QLatin1String("unknown option")), qPrintable(last.error));
    if (hasValue) {
        QCOMPARE(last.error, QStringLiteral("option '%1' needs a value").arg(dashed));
        QVERIFY2(!withValue.error.contains(QLatin1String("value after")), qPrintable(withValue.error));
    } else {
        // A switch after INPUT is accepted, and --help or --version as the last argument ends
        // without a check, so none of them is Reject.
        QVERIFY2(last.action != Action::Reject, qPrintable(last.error));
        QCOMPARE(withValue.error, QStringLiteral("Unexpected value after '%1'.").arg(dashed));
    }
}

// Runs the tests with a QCoreApplication and no GUI. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
