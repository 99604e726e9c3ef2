/*
 * Converts between product ids and model names and sorts product ids into IF modules and heads. It
 * also maps PCIe rates and Windows LCIDs to indices. Names come from kProducts, and a
 * static_assert checks at compile time that every product a text can match appears in that table,
 * so sameModel never compares with a null name. The bus-property reader and the id-to-name lookup
 * throw FailException; the other functions are noexcept.
 */
#include <orvelexpert/nUtils.h>

#include <qvapal/deviceInterface.h>
#include <qvapal/status.h>
#include <qvcmn/unicode.h>
#include <qvhtl/languages.h>
#include <vudevicpp/hresultexception.h>

#include <cstring>

namespace nUtils {

namespace {
// Error locations reported with the FailException of an unknown product and of a failed
// bus-property read.
const vudevicpp::ErrorLocation kUnknownProduct = {"nUtils", 79, qvapal::kComponentName};
const vudevicpp::ErrorLocation kBusPropertyRead = {"nUtils", 153, qvapal::kComponentName};

constexpr std::uint32_t kIF4712 = 0x4E03;
constexpr std::uint32_t kIF4711 = 0x4E04;
constexpr std::uint32_t kHead8361 = 0x4E05;
constexpr std::uint32_t kSwitch9047 = 0x4E06;
constexpr std::uint32_t kHead8362 = 0x4E07;
constexpr std::uint32_t kIF4713 = 0x4E08;
constexpr std::uint32_t kHead8364 = 0x4E09;
constexpr std::uint32_t kHead8365 = 0x4E0A;

// The products a model text can name, in the order texts are matched. The
// LO source and baseband modules are never named by a text.
constexpr std::uint32_t kNamedProducts[] = {kIF4713,   kIF4712,   kIF4711,   kHead8361,
                                            kHead8362, kHead8364, kHead8365, kSwitch9047};
// The IF-module subset that isIFModuleModel matches texts against.
constexpr std::uint32_t kIFModules[] = {kIF4713, kIF4712, kIF4711};

// Returns the first row with the id, or nullptr; it is constexpr so that the static_assert below
// can run it.
constexpr const char* tableName(std::uint32_t productId) {
    for (const ProductRow& row : kProducts) {
        if (row.productId == productId) return row.modelName;
    }
    return nullptr;
}

constexpr bool namedProductsAreInTheTable() {
    for (const std::uint32_t productId : kNamedProducts) {
        if (tableName(productId) == nullptr) return false;
    }
    return true;
}
static_assert(namedProductsAreInTheTable(), "every model text matched must name a product of the table");

// Compares UTF-8 text without regard to case, so "if4712" and "IF4712" match the same product.
bool sameModel(const char* text, std::uint32_t productId) {
    return qv::cmn::compareUtf8NoCase(text, tableName(productId)) == 0;
}
}  // namespace

// An id missing from the table throws instead of returning null.
const char* modelNameFromProductId(std::uint32_t productId) {
    if (const char* name = tableName(productId)) return name;
    throw vudevicpp::FailException(kUnknownProduct);
}

// Returns 0 for a null text or one that names no product; otherwise it returns the first match in
// kNamedProducts order.
std::uint32_t productIdFromModelName(const char* modelName) noexcept {
    if (modelName == nullptr) return 0;
    for (const std::uint32_t productId : kNamedProducts) {
        if (sameModel(modelName, productId)) return productId;
    }
    return 0;
}

bool isIFModuleModel(const char* modelName) noexcept {
    if (modelName == nullptr) return false;
    for (const std::uint32_t productId : kIFModules) {
        if (sameModel(modelName, productId)) return true;
    }
    return false;
}

bool isIFModuleId(std::uint32_t productId) noexcept {
    return productId == kIF4712 || productId == kIF4711 || productId == kIF4713;
}

// Only the 4712 and 4713 IF modules take an LO association; the 4711 does not.
bool takesLOAssociation(std::uint32_t productId) noexcept {
    return productId == kIF4712 || productId == kIF4713;
}

bool isHeadId(std::uint32_t productId) noexcept {
    return productId == kHead8361 || productId == kHead8362 || productId == kHead8364 ||
           productId == kHead8365;
}

// Rates 1, 2 and 3 give indices 0, 1 and 2; 0 or anything above 3 gives -1.
std::int32_t pcieRateIndex(std::uint32_t rate) noexcept {
    return rate >= 1 && rate <= 3 ? static_cast<std::int32_t>(rate) - 1 : -1;
}

std::uint32_t readBusPropertyU32(const qvapal::tDeviceInterfaceIterator& iterator, const char* name) {
    // Preset to all ones before the read.
    std::uint32_t value = 0xFFFFFFFFu;
    std::size_t count = 0;
    qvapal::tStatus status;
    iterator.getBusProperty(name, &value, sizeof value, &count, status);
    // A shorter property would leave bytes of the preset in the value.
    if (status.isFatal() || count != sizeof value) throw vudevicpp::FailException(kBusPropertyRead);
    return value;
}

std::int32_t languageIndexFromLcid(std::uint32_t lcid, std::int32_t defaultIndex) noexcept {
    switch (lcid) {
    case 1033: return qvhtl::kLanguageEnglish;             // English (United States)
    case 1036: return qvhtl::kLanguageFrench;              // French
    case 1031: return qvhtl::kLanguageGerman;              // German
    case 1041: return qvhtl::kLanguageJapanese;            // Japanese
    case 1042: return qvhtl::kLanguageKorean;              // Korean
    // Traditional Chinese falls through to the Simplified Chinese index.
    case 1028:                                             // Chinese (Traditional)
    case 2052: return qvhtl::kLanguageChineseSimplified;  // Chinese (Simplified)
    default: return defaultIndex;
    }
}

}  // namespace nUtils
