#include "identity/documenttypes.h"

#include <array>

namespace identity {

const DocTypeInfo &docTypeInfo(DocType type)
{
    // "台湾身份证" for the identity card issued in Taiwan: the name mainland
    // forms and card readers list beside 香港身份证 and 澳门身份证.
    static constexpr std::array<DocTypeInfo, kDocTypeCount> kTypes = {{
        {"居民身份证", "resident-id", {}, false},
        {"港澳居民居住证", "hk-macao-residence-permit", {}, false},
        {"台湾居民居住证", "taiwan-residence-permit", "台湾", false},
        {"外国人永久居留身份证", "foreign-permanent-resident-id", {}, false},
        {"外国人永久居留身份证（旧版）", "foreign-permanent-resident-id-old", {}, false},
        {"香港身份证", "hong-kong-id", {}, true},
        {"澳门身份证", "macao-id", {}, true},
        {"台湾身份证", "taiwan-id", {}, true},
        {"港澳居民来往内地通行证", "hk-macao-travel-permit", {}, true},
        {"台湾居民来往大陆通行证", "taiwan-travel-permit", {}, true},
        {"中国护照", "chinese-passport", {}, true},
        {"统一社会信用代码", "social-credit-code", {}, true},
        {"未识别", "unrecognised", {}, false},
    }};
    return kTypes[static_cast<std::size_t>(type)];
}

} // namespace identity
