// The product table: the product identifiers of the devices (their PCI
// subsystem identifiers) and the model names shown for them; the predicates
// that sort identifiers into IF modules and heads; and small conversions
// the items share (PCIe transfer-rate index, 32-bit bus property, message
// language of a locale).
#ifndef ORVELEXPERT_NUTILS_H
#define ORVELEXPERT_NUTILS_H

#include <cstdint>

namespace qvapal {
class tDeviceInterfaceIterator;  // <qvapal/deviceInterface.h>
}

namespace nUtils {

struct ProductRow {
    std::uint32_t productId;
    const char* modelName;
};

// Every product, in table order.
constexpr ProductRow kProducts[] = {
    {0x4E01, "QV PXIe-6415"},  // LO source module
    {0x4E02, "QV PXIe-6230"},  // baseband module
    {0x4E03, "QV PXIe-4712"},  // IF module
    {0x4E04, "QV PXIe-4711"},  // IF module
    {0x4E05, "QV Vadr-8361"},  // radio head
    {0x4E06, "QV Plov-9047"},  // RF switch
    {0x4E07, "QV Vadr-8362"},  // radio head
    {0x4E08, "QV PXIe-4713"},  // IF module
    {0x4E09, "QV Vadr-8364"},  // radio head
    {0x4E0A, "QV Orq-8365"},   // head module
};

// The model name of `productId`, a constant string shared by the whole
// program. An identifier outside the table throws vudevicpp::FailException
// (0x80004005) raised at "nUtils", line 79.
const char* modelNameFromProductId(std::uint32_t productId);

// The product identifier of a model text of an IF module or accessory,
// compared without regard to case (UTF-8). Any other text, the LO source
// and baseband modules' included, and null give 0, which no product uses.
std::uint32_t productIdFromModelName(const char* modelName) noexcept;

// Whether the text names an IF module, without regard to case.
bool isIFModuleModel(const char* modelName) noexcept;

// Whether the identifier is an IF module's.
bool isIFModuleId(std::uint32_t productId) noexcept;

// Whether the IF module can be associated with an LO source module.
bool takesLOAssociation(std::uint32_t productId) noexcept;

// Whether the identifier is a radio head's or a head module's (the RF
// switch is no head).
bool isHeadId(std::uint32_t productId) noexcept;

// The index of a PCIe transfer-rate value as the bus properties
// "pcieMaxTransferRate" and "pcieTransferRate" hold it: 1, 2, 3 give 0, 1, 2;
// every other value gives -1.
std::int32_t pcieRateIndex(std::uint32_t rate) noexcept;

// Reads the 4-byte bus property `name` of the iterator's current entry.
// A failed read, or a property of another size, throws
// vudevicpp::FailException (0x80004005) raised at "nUtils", line 153.
std::uint32_t readBusPropertyU32(const qvapal::tDeviceInterfaceIterator& iterator, const char* name);

// The message-language index (qvhtl::Language) of a locale identifier, or
// `defaultIndex` for a locale without its own language.
std::int32_t languageIndexFromLcid(std::uint32_t lcid, std::int32_t defaultIndex) noexcept;

}  // namespace nUtils

#endif
