// quvexa-check: checks a whole list of identity numbers from the command
// line; the window's list drop runs the same check.
#include "identity/documenttypes.h"
#include "identity/words.h"
#include "listcheck/input/encoding.h"
#include "listcheck/listcheck.h"
#include "listcheck/summarycounts.h"
#include "tools/quvexa-check/progressbar.h"

#include "quvexa_config.h"

#include "region/lookup/libmdbenvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

namespace {

const char *const kProgram = "quvexa-check";

const char *const kHelp = "Usage: quvexa-check [OPTION]... INPUT [-o OUTPUT]\n"
                          "Check a list of mainland Chinese citizen identity numbers (GB 11643).\n"
                          "\n"
                          "INPUT is a CSV file (comma, semicolon or tab separated, RFC 4180 quoting),\n"
                          "plain text with one number a line, or a workbook (.xlsx, .xlsm or .xls, as\n"
                          "Excel, WPS or LibreOffice write it; told by its content, not its name);\n"
                          "\"-\" reads standard input (CSV or text). Every row is written to OUTPUT in\n"
                          "input order, unchanged, with these columns appended: the 18-character\n"
                          "number, the verdict, province, city and county (from the region database),\n"
                          "birth date, sex, notes, the document type, 重复 (\"与第N行重复\" on a later\n"
                          "row of a person listed before; N is the file's line, header counted, or\n"
                          "the sheet row), 核对 (where the row's own sex or birth-date column\n"
                          "disagrees with the number) and 年龄 (completed years). In a workbook, rows\n"
                          "without any value are left out, and problems name the sheet row.\n"
                          "\n"
                          "Options:\n"
                          "  -o, --output=FILE        write the checked list to FILE; \"-\" or no -o\n"
                          "                           writes standard output. FILE is written to a\n"
                          "                           temporary file beside it and renamed into place,\n"
                          "                           so a failed run leaves FILE as it was; FILE may\n"
                          "                           not be INPUT\n"
                          "      --format=csv|xlsx    write OUTPUT as CSV or as a workbook (default: a\n"
                          "                           workbook when OUTPUT ends in .xlsx). The workbook\n"
                          "                           holds the checked sheet (the input's values with\n"
                          "                           their types, numbers shaped like identity numbers\n"
                          "                           stored as text, header frozen with a filter, rows\n"
                          "                           not valid filled in a light colour) and a sheet\n"
                          "                           汇总 with the counts. The input's other sheets,\n"
                          "                           formulas and formatting are not copied\n"
                          "      --sheet=NAME|N       the sheet of a workbook to check, by name or\n"
                          "                           1-based number (default: the first visible sheet\n"
                          "                           with a column of identity numbers)\n"
                          "      --summary            count the verdicts and document types only, write\n"
                          "                           no rows\n"
                          "      --only-problems      write the header and only the rows whose verdict\n"
                          "                           is not valid, or that repeat a person or disagree\n"
                          "                           with their own sex or birth date\n"
                          "      --no-duplicates      do not look for persons listed twice. Looking\n"
                          "                           keeps a table of 16 to 19 bytes per distinct\n"
                          "                           number (about 160 MB for 10 million) and, done\n"
                          "                           in input order, can make a run of millions of\n"
                          "                           rows two to three times slower; without it,\n"
                          "                           memory stays the same whatever the list's length\n"
                          "      --no-cross-check     do not hold the row's own sex and birth-date\n"
                          "                           columns against the number (the check reads two\n"
                          "                           more fields a row: little time, no memory)\n"
                          "      --sex-column=NAME|N  the row's sex column (default: a header such as\n"
                          "                           性别, sex or gender); values 男/女, M/F, male/female\n"
                          "      --birth-column=NAME|N\n"
                          "                           the row's birth-date column (default: a header\n"
                          "                           such as 出生日期, 出生年月, 生日 or date of birth);\n"
                          "                           dates as 1990-01-31, 1990/1/31, 1990.1.31,\n"
                          "                           19900131, 1990年1月31日, the month alone (1990-01,\n"
                          "                           199001, 1990年1月) or spreadsheet serial days\n"
                          "      --age-on=YYYY-MM-DD  the day of the 年龄 column (default: --today).\n"
                          "                           Completed years (周岁): age N is reached on the day\n"
                          "                           after the Nth birthday; a 29 February birthday\n"
                          "                           falls on 28 February in common years\n"
                          "      --column=NAME|N      the column of the numbers, by header name or\n"
                          "                           1-based number (default: found by a header such\n"
                          "                           as 身份证号码 or id_number, else by content)\n"
                          "      --encoding=ENC       encoding of INPUT and OUTPUT: utf-8 or gb18030\n"
                          "                           (also utf8, gb-18030, gbk, gb2312, cp936: read\n"
                          "                           and written as GB 18030, which holds them)\n"
                          "      --input-encoding=ENC encoding of INPUT only (default: detected, UTF-8\n"
                          "                           with or without BOM, or GB 18030)\n"
                          "      --output-encoding=ENC\n"
                          "                           encoding of OUTPUT only (default: UTF-8 with BOM)\n"
                          "      --lang=LANG          zh (default) or en: language of the added column\n"
                          "                           headers, the verdicts and the notes\n"
                          "      --db=FILE            region database (default: sfzq6.mdb beside the\n"
                          "                           program)\n"
                          "  -j, --jobs=N             worker threads (default: all cores)\n"
                          "      --today=YYYY-MM-DD   the day of the check, for birth dates in the\n"
                          "                           future (default: today)\n"
                          "      --help               display this help and exit\n"
                          "      --version            output version information and exit\n"
                          "\n"
                          "Verdicts (Chinese / --lang en), in order of precedence:\n"
                          "  空白 / blank                         nothing but blanks\n"
                          "  被表格软件改为数字 / spreadsheet-damaged  a spreadsheet's number form such\n"
                          "                                       as 1.10105E+17\n"
                          "  已打码 / masked                       digits hidden behind *: nothing is\n"
                          "                                       checked, the notes give what is visible\n"
                          "  含非法字符 / bad-character            O or o (I or l) typed for 0 (1), where\n"
                          "                                       reading them as digits gives a valid\n"
                          "                                       number; the notes give it\n"
                          "  其他证件 / other-document             another document's number (see the\n"
                          "                                       types below), its check character right\n"
                          "                                       where it has one (wrong: bad-check)\n"
                          "  位数错误 / bad-length                 neither 15 nor 18 characters, nor\n"
                          "                                       another document's shape\n"
                          "  含非法字符 / bad-character            not digits (and a final X)\n"
                          "  校验码应为大写X / lowercase-x          a final x where the check\n"
                          "                                       character is X\n"
                          "  校验码错误 / bad-check                wrong check character\n"
                          "  出生日期无效 / bad-date               no such calendar day\n"
                          "  出生日期晚于今天 / future-date         born after the day of the check\n"
                          "  地区代码未知 / unknown-region          county code not in the database; on a\n"
                          "                                       foreign permanent resident card, the\n"
                          "                                       issuing province\n"
                          "  国籍代码未知 / unknown-nationality     a foreign permanent resident card's\n"
                          "                                       nationality is no ISO 3166-1 code\n"
                          "  有效 / valid, 有效（15位已升级） / valid-upgraded\n"
                          "Leading and trailing blanks are removed and full-width digits converted;\n"
                          "the notes column says so.\n"
                          "\n"
                          "Document types (--lang en / Chinese):\n";

// After the list of document types, which comes from their table.
const char *const kHelpEnd = "\n"
                             "Residence permits of Hong Kong, Macao and Taiwan residents (address code\n"
                             "810000, 820000, 830000) and the 2023 foreign permanent resident card (18\n"
                             "digits: 9, issuing province, ISO 3166-1 numeric nationality, birth date,\n"
                             "sequence, check) are checked as citizen numbers are, and the card's province\n"
                             "and nationality too (the nationality in Chinese in the notes). The older\n"
                             "15-character card (three letters of nationality, twelve digits) is checked\n"
                             "for its nationality only. Hong Kong and Taiwan identity cards and social\n"
                             "credit codes have their check character verified; the other look-alikes\n"
                             "are known by their shape.\n"
                             "\n"
                             "While it runs, a progress bar is shown on standard error when that is a\n"
                             "terminal; at the end the counts per verdict, then per document type, are\n"
                             "written there, after any rows reported as FILE:LINE: message (an\n"
                             "unterminated quote, undecodable bytes, a missing column). Such rows are\n"
                             "still checked and written. Then come the rows repeating a person listed\n"
                             "before, the persons listed more than once, the rows whose sex or birth\n"
                             "date disagrees with the number, and the sex and birth-date values that\n"
                             "could not be read.\n"
                             "\n"
                             "Lines may end in LF, CR LF or CR alone, mixed in one file; the output\n"
                             "ends its lines in LF when the first line does, else in CR LF. A quoted\n"
                             "field may hold line breaks, but must close within 16 MiB of its row's\n"
                             "start; otherwise its quote counts as stray, the field is the rest of its\n"
                             "line, and the field is written quoted, so the output has one record a\n"
                             "row. A row longer than 16 MiB is written as it is, reported, and not\n"
                             "checked. Undecodable bytes are written as U+FFFD.\n"
                             "\n"
                             "Exit status:\n"
                             "  0  the list was checked (invalid numbers are results, not errors)\n"
                             "  1  the input or the database could not be read, or the output written\n"
                             "  2  wrong command line\n";

QString helpText()
{
    QString text = QString::fromUtf8(kHelp);
    for (int t = 0; t < identity::kDocTypeCount; ++t) {
        const auto type = static_cast<identity::DocType>(t);
        const std::string_view english = identity::docTypeWord(type, identity::Language::English);
        const std::string_view chinese = identity::docTypeWord(type, identity::Language::Chinese);
        // The identifier first, in a column of its own: help2man makes the
        // lines a table then.
        text += QStringLiteral("  %1  %2\n")
                    .arg(QString::fromUtf8(english.data(), static_cast<qsizetype>(english.size())), -35)
                    .arg(QString::fromUtf8(chinese.data(), static_cast<qsizetype>(chinese.size())));
    }
    return text + QString::fromUtf8(kHelpEnd);
}

// The names --encoding takes, as the library knows them.
QString encodingNames()
{
    QStringList names;
    for (const listcheck::EncodingName &known : listcheck::kEncodingNames)
        names << QString::fromLatin1(known.name);
    return names.join(QStringLiteral(", "));
}

int usageError(const QString &message)
{
    QTextStream(stderr) << kProgram << ": " << message << "\nTry 'quvexa-check --help' for more information.\n";
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    region::clearLibmdbEnvironment();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);

    listcheck::RunOptions options;
    options.dbFile = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("sfzq6.mdb"));
    QString input;
    QString output = QStringLiteral("-");
    bool haveInput = false;
    bool optionsEnd = false;

    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (optionsEnd || arg == QLatin1String("-") || !arg.startsWith(QLatin1Char('-'))) {
            if (haveInput)
                return usageError(QStringLiteral("more than one INPUT: '%1'").arg(arg));
            input = arg;
            haveInput = true;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnd = true;
            continue;
        }
        if (arg == QLatin1String("--help")) {
            QTextStream(stdout) << helpText();
            return 0;
        }
        if (arg == QLatin1String("--version")) {
            QTextStream(stdout) << kProgram << " " << QUVEXA_VERSION << "\n";
            return 0;
        }
        if (arg == QLatin1String("--summary")) {
            options.summaryOnly = true;
            continue;
        }
        if (arg == QLatin1String("--only-problems")) {
            options.onlyProblems = true;
            continue;
        }
        if (arg == QLatin1String("--no-duplicates")) {
            options.duplicates = false;
            continue;
        }
        if (arg == QLatin1String("--no-cross-check")) {
            options.crossCheck = false;
            continue;
        }
        // Options with a value: "--name=value", "--name value", "-o value".
        QString name = arg;
        QString value;
        bool inlineValue = false;
        if (arg.startsWith(QLatin1String("--")) && arg.contains(QLatin1Char('='))) {
            name = arg.section(QLatin1Char('='), 0, 0);
            value = arg.section(QLatin1Char('='), 1);
            inlineValue = true;
        }
        static const QStringList withValue = {QStringLiteral("-o"),
                                              QStringLiteral("--output"),
                                              QStringLiteral("--column"),
                                              QStringLiteral("--encoding"),
                                              QStringLiteral("--input-encoding"),
                                              QStringLiteral("--output-encoding"),
                                              QStringLiteral("--lang"),
                                              QStringLiteral("--db"),
                                              QStringLiteral("-j"),
                                              QStringLiteral("--jobs"),
                                              QStringLiteral("--today"),
                                              QStringLiteral("--format"),
                                              QStringLiteral("--sheet"),
                                              QStringLiteral("--sex-column"),
                                              QStringLiteral("--birth-column"),
                                              QStringLiteral("--age-on")};
        if (!withValue.contains(name))
            return usageError(QStringLiteral("unknown option '%1'").arg(arg));
        if (!inlineValue) {
            if (i + 1 >= args.size())
                return usageError(QStringLiteral("option '%1' needs a value").arg(name));
            value = args.at(++i);
        }
        if (name == QLatin1String("-o") || name == QLatin1String("--output")) {
            output = value;
        } else if (name == QLatin1String("--column")) {
            if (value.isEmpty())
                return usageError(QStringLiteral("--column needs a name or a number"));
            options.column = value;
        } else if (name == QLatin1String("--encoding") || name == QLatin1String("--input-encoding")
                   || name == QLatin1String("--output-encoding")) {
            const QByteArray enc = value.toLatin1();
            listcheck::Encoding known = listcheck::Encoding::Utf8;
            if (!listcheck::parseEncoding(enc, &known))
                return usageError(QStringLiteral("unknown encoding '%1' (%2)").arg(value, encodingNames()));
            if (name != QLatin1String("--output-encoding"))
                options.inputEncoding = enc;
            if (name != QLatin1String("--input-encoding"))
                options.outputEncoding = enc;
        } else if (name == QLatin1String("--format")) {
            if (value == QLatin1String("csv"))
                options.outputFormat = listcheck::OutputFormat::Csv;
            else if (value == QLatin1String("xlsx"))
                options.outputFormat = listcheck::OutputFormat::Xlsx;
            else
                return usageError(QStringLiteral("unknown format '%1' (csv or xlsx)").arg(value));
        } else if (name == QLatin1String("--sheet")) {
            if (value.isEmpty())
                return usageError(QStringLiteral("--sheet needs a name or a number"));
            options.sheet = value;
        } else if (name == QLatin1String("--lang")) {
            if (value != QLatin1String("en") && value != QLatin1String("zh"))
                return usageError(QStringLiteral("unknown language '%1' (zh or en)").arg(value));
            options.language = value == QLatin1String("en") ? identity::Language::English : identity::Language::Chinese;
        } else if (name == QLatin1String("--db")) {
            options.dbFile = value;
        } else if (name == QLatin1String("-j") || name == QLatin1String("--jobs")) {
            bool ok = false;
            options.jobs = value.toInt(&ok);
            if (!ok || options.jobs < 1 || options.jobs > 256)
                return usageError(QStringLiteral("--jobs needs a number from 1 to 256, not '%1'").arg(value));
        } else if (name == QLatin1String("--today") || name == QLatin1String("--age-on")) {
            const QDate day = QDate::fromString(value, Qt::ISODate);
            if (!day.isValid() || value.size() != 10)
                return usageError(QStringLiteral("%1 needs a date as YYYY-MM-DD, not '%2'").arg(name, value));
            (name == QLatin1String("--today") ? options.today : options.ageOn) = day;
        } else if (name == QLatin1String("--sex-column") || name == QLatin1String("--birth-column")) {
            if (value.isEmpty())
                return usageError(QStringLiteral("%1 needs a name or a number").arg(name));
            (name == QLatin1String("--sex-column") ? options.sexColumn : options.birthColumn) = value;
        }
    }
    if (!haveInput)
        return usageError(QStringLiteral("no INPUT given"));
    if (options.summaryOnly && output != QLatin1String("-"))
        return usageError(QStringLiteral("--summary writes no rows; leave out -o"));
    if (options.summaryOnly && options.onlyProblems)
        return usageError(QStringLiteral("--summary writes no rows; leave out --only-problems"));
    if (!options.crossCheck && (!options.sexColumn.isEmpty() || !options.birthColumn.isEmpty()))
        return usageError(QStringLiteral("--no-cross-check leaves the sex and birth-date columns unread"));
    if (!options.summaryOnly && output == QLatin1String("-") && options.outputFormat == listcheck::OutputFormat::Xlsx)
        return usageError(QStringLiteral("a workbook cannot be written to standard output; name it with -o FILE.xlsx"));

    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    ProgressBar bar(stderr);
    std::function<void(const listcheck::Progress &)> progress;
    if (terminal)
        progress = [&bar](const listcheck::Progress &p) { bar.show(p); };

    listcheck::Summary summary;
    const bool ok = listcheck::checkList(input, output, options, &summary, progress, nullptr, nullptr);
    if (terminal)
        bar.clear();
    QTextStream err(stderr);
    for (const listcheck::Problem &problem : summary.problems)
        err << kProgram << ": " << listcheck::problemText(problem) << "\n";
    if (!ok) {
        err << kProgram << ": " << listcheck::problemText(summary.failure)
            << (summary.noNumberColumn ? "; name it with --column" : "") << "\n";
        return summary.badOption ? 2 : 1;
    }
    for (const auto &[label, count] :
         listcheck::summaryCounts(summary, options.language, options.duplicates, options.crossCheck))
        err << label << "\t" << count << "\n";
    return 0;
}
