#include "identity/words.h"

#include "identity/isodate.h"
#include "identity/nationalities.h"
#include "identity/provinces.h"

namespace identity {
namespace {

// "台湾身份证" for the identity card issued in Taiwan: the name mainland forms
// and card readers list beside 香港身份证 and 澳门身份证.
constexpr Words kChinese = {
    .verdicts =
        {
            .valid = "有效",
            .validUpgraded = "有效（15位已升级）",
            .blank = "空白",
            .badLength = "位数错误",
            .badCharacter = "含非法字符",
            .lowercaseX = "校验码应为大写X",
            .badCheck = "校验码错误",
            .badDate = "出生日期无效",
            .futureDate = "出生日期晚于今天",
            .unknownRegion = "地区代码未知",
            .spreadsheetDamaged = "被表格软件改为数字",
            .otherDocument = "其他证件",
            .masked = "已打码",
            .unknownNationality = "国籍代码未知",
        },
    .types =
        {
            .citizen = "居民身份证",
            .hkMacaoResidencePermit = "港澳居民居住证",
            .taiwanResidencePermit = "台湾居民居住证",
            .foreignPermanentResident = "外国人永久居留身份证",
            .foreignPermanentResidentOld = "外国人永久居留身份证（旧版）",
            .hongKongId = "香港身份证",
            .macaoId = "澳门身份证",
            .taiwanId = "台湾身份证",
            .hkMacaoTravelPermit = "港澳居民来往内地通行证",
            .taiwanTravelPermit = "台湾居民来往大陆通行证",
            .chinesePassport = "中国护照",
            .socialCreditCode = "统一社会信用代码",
            .unrecognised = "未识别",
        },
    .notes =
        {
            .missingColumn = "缺少号码列",
            .unterminatedQuote = "引号未闭合",
            .undecodable = "含无法解码的字节",
            .longRow = "行过长，原样写出，未核验",
            .extraFields = "多出的字段在核对列之后",
            .nulByte = "含空字符（NUL）",
            .textFormula = "按文本公式 =\"…\" 读出",
            .trimmed = "已去除首尾空白",
            .normalised = "已转换全角字符",
            .checkShouldBe = "校验码应为",
            .spreadsheetLeft = "表格软件留下的数字为",
            .spreadsheetLost = {"，末", "位已丢失"},
            .checkOriginal = "，请核对原件",
            .nationality = "国籍",
            .nationalityCode = "国籍代码",
            .provinceCode = "受理省份代码",
            .onlyNationality = "仅核对国籍代码",
            .readAsZero = "疑为数字0",
            .readAsOne = "疑为数字1",
            .readAsZeroAndOne = "疑为数字0和1",
            .visible = "可见",
            .visibleProvince = "受理省份",
            .visibleNationality = "国籍",
            .visibleRegion = "地区代码",
            .visibleBirthDate = "出生日期",
            .nothingVisible = "无可见部分",
            .withoutBlanks = "去掉空格后为",
            .colon = "：",
            .innerSeparator = "，",
        },
    .separator = "；",
    .male = "男",
    .female = "女",
    .sexDiffers = "性别不符：号码为",
    .birthDateDiffers = "出生日期不符：号码为",
    .duplicate = {"与第", "行重复"},
    .totalRow = "合计行（未核对）",
    .columns =
        {
            .number18 = "18位号码",
            .verdict = "核验结果",
            .province = "省",
            .city = "市",
            .county = "县",
            .birthDate = "出生日期",
            .sex = "性别",
            .notes = "备注",
            .docType = "证件类型",
            .duplicate = "重复",
            .crossCheck = "核对",
            .age = "年龄",
        },
    .problems =
        {
            .unterminatedQuote = "引号未闭合，该行到此行末为止",
            .undecodable = "含无法解码的字节",
            .missingColumn = "缺少号码所在的列",
            .longRow = "该行超过 16 MiB 的长度上限，已原样写出，未核验",
            .extraFields = "比表头多出字段，多出的字段已放在核对列之后",
            .nulByte = "含空字符（NUL），写出时换为替换字符 U+FFFD，该行照常核对",
        },
    .summary =
        {
            .rows = "行数",
            .totalRows = "合计行（未核对）",
            .duplicateRows = "重复行",
            .repeatedPersons = "重复出现的人",
            .crossMismatches = "性别或出生日期不符",
            .unreadableValues = "无法识别的性别或日期",
        },
    .checked =
        {
            .intro = "已核对：",
            .sheet = "工作表“%1”，",
            .column = "第 %1 列",
            .heading = "“%1”",
            .headerRow = "，表头在第 %1 行",
            .noHeader = "，无表头",
            .otherColumn = "第 %1 列也像号码列，可用 --column 指定",
            .otherSheet = "工作表“%1”也有号码，可用 --sheet 指定",
        },
};

// Identifiers rather than prose where a program may read them: verdicts,
// types, headers and summary labels.
constexpr Words kEnglish = {
    .verdicts =
        {
            .valid = "valid",
            .validUpgraded = "valid-upgraded",
            .blank = "blank",
            .badLength = "bad-length",
            .badCharacter = "bad-character",
            .lowercaseX = "lowercase-x",
            .badCheck = "bad-check",
            .badDate = "bad-date",
            .futureDate = "future-date",
            .unknownRegion = "unknown-region",
            .spreadsheetDamaged = "spreadsheet-damaged",
            .otherDocument = "other-document",
            .masked = "masked",
            .unknownNationality = "unknown-nationality",
        },
    .types =
        {
            .citizen = "resident-id",
            .hkMacaoResidencePermit = "hk-macao-residence-permit",
            .taiwanResidencePermit = "taiwan-residence-permit",
            .foreignPermanentResident = "foreign-permanent-resident-id",
            .foreignPermanentResidentOld = "foreign-permanent-resident-id-old",
            .hongKongId = "hong-kong-id",
            .macaoId = "macao-id",
            .taiwanId = "taiwan-id",
            .hkMacaoTravelPermit = "hk-macao-travel-permit",
            .taiwanTravelPermit = "taiwan-travel-permit",
            .chinesePassport = "chinese-passport",
            .socialCreditCode = "social-credit-code",
            .unrecognised = "unrecognised",
        },
    .notes =
        {
            .missingColumn = "missing column",
            .unterminatedQuote = "unterminated quote",
            .undecodable = "undecodable bytes",
            .longRow = "row too long, written as it is, not checked",
            .extraFields = "extra fields after the check columns",
            .nulByte = "NUL byte",
            .textFormula = "read from the text formula =\"…\"",
            .trimmed = "trimmed",
            .normalised = "normalised",
            .checkShouldBe = "check character should be ",
            .spreadsheetLeft = "the spreadsheet left ",
            .spreadsheetLost = {"; the last ", " digits lost"},
            .checkOriginal = "; check the original",
            .nationality = "nationality",
            .nationalityCode = "nationality code",
            .provinceCode = "province code",
            .onlyNationality = "only the nationality code is checked",
            .readAsZero = "reads as digit 0",
            .readAsOne = "reads as digit 1",
            .readAsZeroAndOne = "reads as digits 0 and 1",
            .visible = "visible",
            .visibleProvince = "issuing province ",
            .visibleNationality = "nationality ",
            .visibleRegion = "region code ",
            .visibleBirthDate = "birth date ",
            .nothingVisible = "nothing visible",
            .withoutBlanks = "without the spaces: ",
            .colon = ": ",
            .innerSeparator = ", ",
        },
    .separator = "; ",
    .male = "male",
    .female = "female",
    .sexDiffers = "sex differs: number says ",
    .birthDateDiffers = "birth date differs: number says ",
    .duplicate = {"same as row ", ""},
    .totalRow = "total-row",
    .columns =
        {
            .number18 = "number18",
            .verdict = "verdict",
            .province = "province",
            .city = "city",
            .county = "county",
            .birthDate = "birth_date",
            .sex = "sex",
            .notes = "notes",
            .docType = "doc_type",
            .duplicate = "duplicate",
            .crossCheck = "cross_check",
            .age = "age",
        },
    .problems =
        {
            .unterminatedQuote = "unterminated quote; the row ends with this line",
            .undecodable = "undecodable bytes",
            .missingColumn = "missing column",
            .longRow = "row longer than the limit of 16 MiB; written as it is, not checked",
            .extraFields = "more fields than the header; the extra ones follow the check columns",
            .nulByte = "holds a NUL byte, written as U+FFFD; the row is checked as it stands",
        },
    .summary =
        {
            .rows = "rows",
            .totalRows = "total-rows",
            .duplicateRows = "duplicate-rows",
            .repeatedPersons = "persons-listed-twice-or-more",
            .crossMismatches = "cross-check-mismatches",
            .unreadableValues = "unreadable-values",
        },
    .checked =
        {
            .intro = "checked: ",
            .sheet = "sheet \"%1\", ",
            .column = "column %1",
            .heading = " \"%1\"",
            .headerRow = ", header row %1",
            .noHeader = ", no header row",
            .otherColumn = "column %1 also holds numbers: choose with --column",
            .otherSheet = "sheet \"%1\" also holds numbers: choose with --sheet",
        },
};

// The words written into a row's buffer fit in kShortWordLimit.
constexpr bool shortWordsFit(const Words &w)
{
    for (int v = 0; v < kOutcomeCount; ++v) {
        if (word(w, static_cast<Outcome>(v)).size() > kShortWordLimit)
            return false;
    }
    for (int t = 0; t < kDocTypeCount; ++t) {
        if (word(w, static_cast<DocType>(t)).size() > kShortWordLimit)
            return false;
    }
    return sexWord(w, true).size() <= kShortWordLimit && sexWord(w, false).size() <= kShortWordLimit;
}
static_assert(shortWordsFit(kChinese) && shortWordsFit(kEnglish));

std::string_view nationalityName(const Nationality &nationality, Language language)
{
    return language == Language::English ? nationality.english : nationality.chinese;
}

// A masked number's parts that are still in plain digits.
void appendVisible(std::string &out, const NoteItem &item, const Words::Notes &w, Language language)
{
    bool first = true;
    const auto part = [&](std::string_view label) {
        if (!first)
            out.append(w.innerSeparator);
        first = false;
        out.append(label);
    };
    if (item.province) {
        part(w.visibleProvince);
        out.append(item.province->name);
    }
    if (item.nationality) {
        part(w.visibleNationality);
        out.append(nationalityName(*item.nationality, language));
    }
    if (item.region != 0) {
        part(w.visibleRegion);
        char code[6];
        for (std::uint32_t i = 0, v = item.region; i < 6; ++i, v /= 10)
            code[5 - i] = static_cast<char>('0' + v % 10);
        out.append(code, 6);
    }
    if (item.date != 0) {
        part(w.visibleBirthDate);
        char date[kIsoDateLength];
        writeIsoDate(date, item.date);
        out.append(date, kIsoDateLength);
    }
}

void appendItem(std::string &out, const NoteItem &item, const Words &words, Language language)
{
    const Words::Notes &w = words.notes;
    out.append(word(words, item.code));
    switch (item.code) {
    case NoteCode::MissingColumn:
    case NoteCode::UnterminatedQuote:
    case NoteCode::Undecodable:
    case NoteCode::LongRow:
    case NoteCode::ExtraFields:
    case NoteCode::NulByte:
    case NoteCode::TextFormula:
    case NoteCode::Trimmed:
    case NoteCode::Normalised:
    case NoteCode::OnlyNationality:
    case NoteCode::NothingVisible:
        return;
    case NoteCode::CheckShouldBe:
        out += item.character;
        return;
    case NoteCode::WithoutBlanks:
        out.append(item.text);
        return;
    case NoteCode::SpreadsheetLeft:
        out.append(item.text);
        if (item.count > 0) {
            out.append(w.spreadsheetLost.before);
            out.append(std::to_string(item.count));
            out.append(w.spreadsheetLost.after);
        }
        out.append(w.checkOriginal);
        return;
    case NoteCode::Nationality:
        out.append(w.colon);
        if (item.nationality)
            out.append(nationalityName(*item.nationality, language));
        return;
    case NoteCode::NationalityCode:
    case NoteCode::ProvinceCode:
    case NoteCode::ReadAsZero:
    case NoteCode::ReadAsOne:
    case NoteCode::ReadAsZeroAndOne:
        out.append(w.colon);
        out.append(item.text);
        return;
    case NoteCode::Visible:
        out.append(w.colon);
        appendVisible(out, item, w, language);
        return;
    }
}

} // namespace

const Words &words(Language language) { return language == Language::English ? kEnglish : kChinese; }

void appendNoteText(std::string &out, const NoteList &notes, Language language)
{
    const Words &w = words(language);
    bool first = true;
    for (const NoteItem &item : notes.items()) {
        if (!first)
            out.append(w.separator);
        first = false;
        appendItem(out, item, w, language);
    }
}

std::string noteText(const NoteList &notes, Language language)
{
    std::string text;
    appendNoteText(text, notes, language);
    return text;
}

} // namespace identity
