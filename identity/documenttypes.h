#pragma once
// The kinds of document a list's number column holds, and what a list needs
// to know of each beside its name (identity/words.h).

#include <cstdint>
#include <string_view>

namespace identity {

// In the order the counts of a run are listed.
enum class DocType : std::uint8_t {
    Citizen,                     // 居民身份证
    HkMacaoResidencePermit,      // 港澳居民居住证: address code 810000 or 820000
    TaiwanResidencePermit,       // 台湾居民居住证: address code 830000
    ForeignPermanentResident,    // 外国人永久居留身份证, 2023: 18 digits, first 9
    ForeignPermanentResidentOld, // the 15-character card: three letters, twelve digits
    HongKongId,                  // 香港身份证
    MacaoId,                     // 澳门身份证
    TaiwanId,                    // 台湾身份证
    HkMacaoTravelPermit,         // 港澳居民来往内地通行证
    TaiwanTravelPermit,          // 台湾居民来往大陆通行证
    ChinesePassport,             // 中国护照
    SocialCreditCode,            // 统一社会信用代码 of an organisation
    Unrecognised,                // blank, or no document's shape
};
constexpr int kDocTypeCount = 13;

struct DocTypeInfo {
    // The name for the region columns when the region table has none for
    // the address code (830000 is no GB/T 2260 code); empty otherwise.
    std::string_view regionName;
    // A document a clerk may find in the column that is not a citizen's
    // identity number nor a permit numbered like one: its verdict is "其他证件".
    bool lookAlike;
};

const DocTypeInfo &docTypeInfo(DocType type);

} // namespace identity
