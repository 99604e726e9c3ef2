// Product error constants and the names raise sites record as
// "error_constant".
//
// Every constant has a code `qvkzl::kX` and a name `qvkzl::names::kX`. The
// table kErrorConstants lists them all for lookups by code.
#ifndef QVKZL_ERRORS_H
#define QVKZL_ERRORS_H

#include <qvapal/status.h>

#include <cstdint>

namespace qvkzl {

// X(name, code) for every product error of this system.
#define QVKZL_PRODUCT_ERRORS(X)                         \
    X(kErrorCalDataRevisionTooOld, 0xBFFA9029u)         \
    X(kErrorCalDataRevisionTooNew, 0xBFFA902Bu)         \
    X(kErrorDevCannotBeAccessed, 0xBFFA9034u)           \
    X(kErrorNULLPtr, 0xBFFA9053u)                       \
    X(kErrorLeadingUnderscoreInString, 0xBFFA905Eu)     \
    X(kErrorTrailingSpaceInString, 0xBFFA905Fu)         \
    X(kErrorLeadingSpaceInString, 0xBFFA9060u)          \
    X(kErrorInvalidCharInString, 0xBFFA9061u)           \
    X(kErrorEmptyString, 0xBFFA9085u)                   \
    X(kErrorCalDataTruncated, 0xBFFA9095u)              \
    X(kErrorEEPROMDataInvalid, 0xBFFA9111u)             \
    X(kErrorNameTooLong, 0xBFFA9172u)                   \
    X(kErrorSoftwareFault, 0xBFFA9178u)                 \
    X(kErrorAliasCollision, 0xBFFA917Au)                \
    X(kErrorCannotAddNonSimulatedDevice, 0xBFFA917Bu)   \
    X(kErrorCannotRemovePresentDevice, 0xBFFA917Cu)     \
    X(kErrorFileTooNewForSoftware, 0xBFFA917Du)         \
    X(kErrorSoftwareTooNewForFile, 0xBFFA917Eu)         \
    X(kErrorDeviceEntryNotFound, 0xBFFA917Fu)

#define QVKZL_DEFINE_CODE(name, code) constexpr std::int32_t name = static_cast<std::int32_t>(code);
QVKZL_PRODUCT_ERRORS(QVKZL_DEFINE_CODE)
#undef QVKZL_DEFINE_CODE

// End of data: an error when data a caller needs is missing, a warning when
// a reader merely ran short (the calibration reader turns a final warning
// into kErrorCalDataTruncated).
constexpr std::int32_t kEndOfData = qvapalerr_endOfData;
constexpr std::int32_t kWarningEndOfData = -qvapalerr_endOfData;

namespace names {
#define QVKZL_DEFINE_NAME(name, code) constexpr char name[] = "qvkzl::" #name;
QVKZL_PRODUCT_ERRORS(QVKZL_DEFINE_NAME)
#undef QVKZL_DEFINE_NAME
// The platform layer's own spelling of the end-of-data error.
constexpr char kEndOfData[] = "nQVAPALS100::tStatus::kEndOfData";
constexpr char kWarningEndOfData[] = "qvkzl::kWarningEndOfData";
}  // namespace names

struct ErrorConstant {
    std::int32_t code;
    const char* name;
};

constexpr ErrorConstant kErrorConstants[] = {
#define QVKZL_TABLE_ENTRY(name, code) {name, names::name},
    QVKZL_PRODUCT_ERRORS(QVKZL_TABLE_ENTRY)
#undef QVKZL_TABLE_ENTRY
    {kEndOfData, names::kEndOfData},
    {kWarningEndOfData, names::kWarningEndOfData},
};

// The name of the constant with `code`, or null when it is not listed.
constexpr const char* errorConstantName(std::int32_t code) noexcept {
    for (const ErrorConstant& e : kErrorConstants) {
        if (e.code == code) return e.name;
    }
    return nullptr;
}

}  // namespace qvkzl

#endif
