#include "tools/quvexa-check/optiontable.h"

#include "listcheck/input/encoding.h"

#include <QDate>

#include <array>

namespace quvexacheck {
namespace {

using listcheck::RunOptions;

template <bool RunOptions::*Field, bool Value> QString setFlag(CommandLine &line, const QString &, const QString &)
{
    line.run.*Field = Value;
    return {};
}

template <Action Shown> QString show(CommandLine &line, const QString &, const QString &)
{
    line.action = Shown;
    return {};
}

QString takeOutput(CommandLine &line, const QString &, const QString &value)
{
    line.output = value;
    return {};
}

QString takeDatabase(CommandLine &line, const QString &, const QString &value)
{
    line.run.dbFile = value;
    return {};
}

// A column or sheet by name or 1-based number; whether the list has it is
// known only once it is read.
template <QString RunOptions::*Field>
QString takeNameOrNumber(CommandLine &line, const QString &option, const QString &value)
{
    if (value.isEmpty())
        return QStringLiteral("%1 needs a name or a number").arg(option);
    line.run.*Field = value;
    return {};
}

template <QDate RunOptions::*Field> QString takeDay(CommandLine &line, const QString &option, const QString &value)
{
    // Ten characters: the ISO form itself, nothing before or after it.
    const QDate day = QDate::fromString(value, Qt::ISODate);
    if (!day.isValid() || value.size() != 10)
        return QStringLiteral("%1 needs a date as YYYY-MM-DD, not '%2'").arg(option, value);
    line.run.*Field = day;
    return {};
}

// The names the library knows, for the message about one it does not.
QString encodingNames()
{
    QStringList names;
    for (const listcheck::EncodingName &known : listcheck::kEncodingNames)
        names << QString::fromLatin1(known.name);
    return names.join(QStringLiteral(", "));
}

template <bool Input, bool Output> QString takeEncoding(CommandLine &line, const QString &, const QString &value)
{
    const QByteArray name = value.toLatin1();
    listcheck::Encoding known = listcheck::Encoding::Utf8;
    if (!listcheck::parseEncoding(name, &known))
        return QStringLiteral("unknown encoding '%1' (%2)").arg(value, encodingNames());
    if constexpr (Input)
        line.run.inputEncoding = name;
    if constexpr (Output)
        line.run.outputEncoding = name;
    return {};
}

QString takeFormat(CommandLine &line, const QString &, const QString &value)
{
    if (value == QLatin1String("csv"))
        line.run.outputFormat = listcheck::OutputFormat::Csv;
    else if (value == QLatin1String("xlsx"))
        line.run.outputFormat = listcheck::OutputFormat::Xlsx;
    else
        return QStringLiteral("unknown format '%1' (csv or xlsx)").arg(value);
    return {};
}

QString takeLanguage(CommandLine &line, const QString &, const QString &value)
{
    if (value != QLatin1String("en") && value != QLatin1String("zh"))
        return QStringLiteral("unknown language '%1' (zh or en)").arg(value);
    line.run.language = value == QLatin1String("en") ? identity::Language::English : identity::Language::Chinese;
    return {};
}

QString takeHeaderRow(CommandLine &line, const QString &option, const QString &value)
{
    bool ok = false;
    const qint64 row = value.toLongLong(&ok);
    if (!ok || row < 1)
        return QStringLiteral("%1 needs a row number from 1, not '%2'").arg(option, value);
    line.run.headerRow = row;
    return {};
}

QString takeJobs(CommandLine &line, const QString &option, const QString &value)
{
    bool ok = false;
    const int jobs = value.toInt(&ok);
    if (!ok || jobs < 1 || jobs > 256)
        return QStringLiteral("%1 needs a number from 1 to 256, not '%2'").arg(option, value);
    line.run.jobs = jobs;
    return {};
}

// In the help's order. The help's lines are wrapped by hand: help2man
// and the tests read the text as it is.
const std::array<OptionEntry, 21> kOptions = {{
    {"o", "output", "FILE",
     "write the checked list to FILE; \"-\" or no -o\n"
     "writes standard output. FILE is written to a\n"
     "temporary file beside it and renamed into place,\n"
     "so a failed run leaves FILE as it was; FILE may\n"
     "not be INPUT",
     takeOutput},
    {nullptr, "format", "csv|xlsx",
     "write OUTPUT as CSV or as a workbook (default: a\n"
     "workbook when OUTPUT ends in .xlsx). The workbook\n"
     "holds the checked sheet (the input's values with\n"
     "their types, numbers shaped like identity numbers\n"
     "stored as text, header frozen with a filter, rows\n"
     "not valid filled in a light colour) and a sheet\n"
     "汇总 with the counts. The input's other sheets,\n"
     "formulas and formatting are not copied",
     takeFormat},
    {nullptr, "sheet", "NAME|N",
     "the sheet of a workbook to check, by name or\n"
     "1-based number (default: the visible sheet whose\n"
     "column of identity numbers holds the most in its\n"
     "first rows; the first of those on a tie)",
     takeNameOrNumber<&RunOptions::sheet>},
    {nullptr, "summary", nullptr,
     "count the verdicts and document types only, write\n"
     "no rows; the counts go to standard output",
     setFlag<&RunOptions::summaryOnly, true>},
    {nullptr, "only-problems", nullptr,
     "write the header and only the rows whose verdict\n"
     "is not valid, or that repeat a person or disagree\n"
     "with their own sex or birth date",
     setFlag<&RunOptions::onlyProblems, true>},
    {nullptr, "no-duplicates", nullptr,
     "do not look for persons listed twice. Looking\n"
     "keeps a table of 16 to 19 bytes per distinct\n"
     "number (about 160 MB for 10 million) and, done\n"
     "in input order, can make a run of millions of\n"
     "rows two to three times slower; without it,\n"
     "memory stays the same whatever the list's length",
     setFlag<&RunOptions::duplicates, false>},
    {nullptr, "no-cross-check", nullptr,
     "do not hold the row's own sex and birth-date\n"
     "columns against the number (the check reads two\n"
     "more fields a row: little time, no memory)",
     setFlag<&RunOptions::crossCheck, false>},
    {nullptr, "sex-column", "NAME|N",
     "the row's sex column (default: a header such as\n"
     "性别, sex or gender); values 男/女, M/F, male/female",
     takeNameOrNumber<&RunOptions::sexColumn>},
    {nullptr, "birth-column", "NAME|N",
     "the row's birth-date column (default: a header\n"
     "such as 出生日期, 出生年月, 生日 or date of birth);\n"
     "dates as 1990-01-31, 1990/1/31, 1990.1.31,\n"
     "19900131, 1990年1月31日, the month alone (1990-01,\n"
     "199001, 1990年1月) or spreadsheet serial days",
     takeNameOrNumber<&RunOptions::birthColumn>},
    {nullptr, "age-on", "YYYY-MM-DD",
     "the day of the 年龄 column (default: --today).\n"
     "Completed years (周岁): age N is reached on the day\n"
     "after the Nth birthday; a 29 February birthday\n"
     "falls on 28 February in common years",
     takeDay<&RunOptions::ageOn>},
    {nullptr, "column", "NAME|N",
     "the column of the numbers, by header name or\n"
     "1-based number (default: found by a header such\n"
     "as 身份证号码 or id_number, else by content)",
     takeNameOrNumber<&RunOptions::column>},
    {nullptr, "header-row", "N",
     "the header's row: a sheet row, or a CSV list's\n"
     "line (default: among the first 20 rows, the row\n"
     "that names the number column or other columns a\n"
     "roster has, else the row above the first number;\n"
     "rows above it, a title or a unit, are written as\n"
     "they are and not checked)",
     takeHeaderRow},
    {nullptr, "encoding", "ENC",
     "encoding of INPUT and OUTPUT: utf-8 or gb18030\n"
     "(also utf8, gb-18030, gbk, gb2312, cp936: read\n"
     "and written as GB 18030, which holds them)",
     takeEncoding<true, true>},
    {nullptr, "input-encoding", "ENC",
     "encoding of INPUT only (default: detected, UTF-8\n"
     "with or without BOM, or GB 18030)",
     takeEncoding<true, false>},
    {nullptr, "output-encoding", "ENC", "encoding of OUTPUT only (default: UTF-8 with BOM)", takeEncoding<false, true>},
    {nullptr, "lang", "LANG",
     "zh (default) or en: language of the added column\n"
     "headers, the verdicts and the notes",
     takeLanguage},
    {nullptr, "db", "FILE",
     "region database (default: sfzq6.mdb beside the\n"
     "program)",
     takeDatabase},
    {"j", "jobs", "N", "worker threads (default: all cores)", takeJobs},
    {nullptr, "today", "YYYY-MM-DD",
     "the day of the check, for birth dates in the\n"
     "future (default: today)",
     takeDay<&RunOptions::today>},
    {nullptr, "help", nullptr, "display this help and exit", show<Action::ShowHelp>},
    {nullptr, "version", nullptr, "output version information and exit", show<Action::ShowVersion>},
}};

} // namespace

std::span<const OptionEntry> optionTable() { return kOptions; }

} // namespace quvexacheck
