#include "tools/quvexa-check/helptext.h"

#include "identity/documenttypes.h"
#include "identity/words.h"
#include "tools/quvexa-check/optiontable.h"

namespace quvexacheck {
namespace {

// The help's words around its lists. help2man makes the manual page from
// the whole text, so its layout is the page's.
const char *const kUsage = "Usage: quvexa-check [OPTION]... INPUT [-o OUTPUT]\n"
                           "Check a list of mainland Chinese citizen identity numbers (GB 11643).\n"
                           "\n"
                           "INPUT is a CSV file (comma, semicolon or tab separated, RFC 4180 quoting),\n"
                           "plain text with one number a line, or a workbook (.xlsx, .xlsm or .xls, as\n"
                           "Excel, WPS or LibreOffice write it; a web page's table or an Excel 2003\n"
                           "XML workbook, as web systems export them; told by its content, not its\n"
                           "name);\n"
                           "\"-\" reads standard input (CSV or text). Every row is written to OUTPUT in\n"
                           "input order, unchanged, with these columns after the header's (a shorter\n"
                           "row padded, a longer row's extra fields after them): the 18-character\n"
                           "number, the verdict, province, city and county (from the region database),\n"
                           "birth date, sex, notes, the document type, 重复 (\"与第N行重复\" on a later\n"
                           "row of a person listed before; N is the file's line, header counted, or\n"
                           "the sheet row), 核对 (where the row's own sex or birth-date column\n"
                           "disagrees with the number) and 年龄 (completed years). A sheet's empty rows\n"
                           "are left out of CSV output and kept in place in a checked workbook, whose\n"
                           "row N is the input's row N; problems name the sheet row.\n"
                           "The header is found among the first 20 rows; rows above it (a title, a\n"
                           "unit) are written as they are. Standard error first says which sheet,\n"
                           "column and header row were read. The encoding is told from the first\n"
                           "64 KB, or from a file's first non-ASCII text when those are ASCII.\n"
                           "\n"
                           "Options:\n";

// After the options, up to the list of document types.
const char *const kVerdicts = "\n"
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
                              "the notes column says so. A number kept as text by a spreadsheet's formula\n"
                              "(=\"11010519491231002X\") is read from inside it; a number with blanks inside\n"
                              "keeps its verdict, and the notes give it without them when that is valid.\n"
                              "A row with no digit in its number field and a cell 合计, 总计 or 小计 is not\n"
                              "checked: its verdict column says 合计行（未核对） / total-row, and it is\n"
                              "counted on a line of its own, in none of the verdicts.\n"
                              "\n"
                              "Document types (--lang en / Chinese):\n";

// After the document types.
const char *const kClosing = "\n"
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
                             "unterminated quote, undecodable bytes, a missing column, a NUL byte,\n"
                             "fields past the header's that are not empty). Such rows are still\n"
                             "checked and written. Then come the rows repeating a person listed\n"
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
                             "checked. Undecodable bytes and NUL bytes are written as U+FFFD; a file\n"
                             "mostly of NUL bytes (UTF-16 without a byte order mark) is refused.\n"
                             "\n"
                             "Exit status:\n"
                             "  0  the list was checked (invalid numbers are results, not errors)\n"
                             "  1  the input or the database could not be read, or the output written\n"
                             "  2  wrong command line\n";

// Where an option's help starts; a longer option and its value get a line
// of their own above it.
constexpr qsizetype kHelpColumn = 27;

QString optionLines()
{
    QString text;
    for (const OptionEntry &entry : optionTable()) {
        QString names =
            entry.shortName ? QStringLiteral("  -%1, ").arg(QLatin1String(entry.shortName)) : QStringLiteral("      ");
        names += QStringLiteral("--") + QLatin1String(entry.longName);
        if (entry.hasValue())
            names += QLatin1Char('=') + QLatin1String(entry.valueName);
        text += names.size() < kHelpColumn ? names.leftJustified(kHelpColumn)
                                           : names + QLatin1Char('\n') + QString(kHelpColumn, QLatin1Char(' '));
        text += QString::fromUtf8(entry.help)
                    .replace(QLatin1Char('\n'), QLatin1Char('\n') + QString(kHelpColumn, QLatin1Char(' ')));
        text += QLatin1Char('\n');
    }
    return text;
}

QString documentTypeLines()
{
    QString text;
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
    return text;
}

} // namespace

QString helpText()
{
    return QString::fromUtf8(kUsage) + optionLines() + QString::fromUtf8(kVerdicts) + documentTypeLines()
        + QString::fromUtf8(kClosing);
}

} // namespace quvexacheck
