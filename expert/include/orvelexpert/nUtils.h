// The product table: the product identifiers of the devices (their PCI
// subsystem identifiers) and the model names shown for them.
#ifndef ORVELEXPERT_NUTILS_H
#define ORVELEXPERT_NUTILS_H

#include <cstdint>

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

}  // namespace nUtils

#endif
