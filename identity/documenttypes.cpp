#include "identity/documenttypes.h"

#include <array>

namespace identity {

const DocTypeInfo &docTypeInfo(DocType type)
{
    static constexpr std::array<DocTypeInfo, kDocTypeCount> kTypes = {{
        {{}, false},     // Citizen
        {{}, false},     // HkMacaoResidencePermit
        {"台湾", false}, // TaiwanResidencePermit
        {{}, false},     // ForeignPermanentResident
        {{}, false},     // ForeignPermanentResidentOld
        {{}, true},      // HongKongId
        {{}, true},      // MacaoId
        {{}, true},      // TaiwanId
        {{}, true},      // HkMacaoTravelPermit
        {{}, true},      // TaiwanTravelPermit
        {{}, true},      // ChinesePassport
        {{}, true},      // SocialCreditCode
        {{}, false},     // Unrecognised
    }};
    return kTypes[static_cast<std::size_t>(type)];
}

} // namespace identity
