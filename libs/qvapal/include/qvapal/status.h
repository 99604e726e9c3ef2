// The platform layer's status record.
//
// Every platform-layer operation reports through a `tStatus` passed by
// reference as its last argument and does nothing when that status already
// holds an error. The record has a fixed size and never allocates, so even
// an exhausted heap can be reported through it.
#ifndef QVAPAL_STATUS_H
#define QVAPAL_STATUS_H

#include <qvapal/namespaces.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Platform codes (-52000 to -52031). The names are the ones error payloads
// carry as "error_constant".
constexpr std::int32_t qvapalerr_memoryFull = -52000;
constexpr std::int32_t qvapalerr_operationNotSupported = -52002;
constexpr std::int32_t qvapalerr_softwareFaultAPALInternalUseOnly = -52003;
constexpr std::int32_t qvapalerr_invalidParameter = -52005;
constexpr std::int32_t qvapalerr_resourceNotFound = -52006;
constexpr std::int32_t qvapalerr_operationTimedOut = -52007;
constexpr std::int32_t qvapalerr_osFault = -52008;
constexpr std::int32_t qvapalerr_operationInProgress = -52011;
constexpr std::int32_t qvapalerr_endOfData = -52012;
constexpr std::int32_t qvapalerr_objectNameCollision = -52013;
constexpr std::int32_t qvapalerr_lockOwnerDied = -52014;
constexpr std::int32_t qvapalerr_deadlock = -52015;
constexpr std::int32_t qvapalerr_threadAlreadyRunning = -52016;
constexpr std::int32_t qvapalerr_bufferTooSmall = -52019;
constexpr std::int32_t qvapalerr_identifierRemoved = -52020;
constexpr std::int32_t qvapalerr_connectionAborted = -52023;
constexpr std::int32_t qvapalerr_ioError = -52024;
constexpr std::int32_t qvapalerr_interrupted = -52025;
constexpr std::int32_t qvapalerr_accessDenied = -52026;
constexpr std::int32_t qvapalerr_resourceBusy = -52031;

namespace qvapal {

// Component name every raise site of this system records.
constexpr const char kComponentName[] = "qvorvelvudeviexpert";

struct tStatus {
    static constexpr std::uint64_t kFullSize = 216;
    static constexpr std::size_t kComponentSize = 10;  // 9 characters + NUL
    static constexpr std::size_t kFileSize = 101;      // 100 characters + NUL
    static constexpr std::size_t kExtensionCount = 10;

    static constexpr std::int64_t kOutOfMemory = qvapalerr_memoryFull;
    static constexpr std::int64_t kResourceNotFound = qvapalerr_resourceNotFound;
    static constexpr std::int64_t kEndOfData = qvapalerr_endOfData;

    // Size of the record as its creator declares it; below kFullSize the
    // record is short and only `code` is ever written.
    std::uint64_t structSize = kFullSize;
    std::int64_t code = 0;  // 0 success, negative error, positive warning
    char component[kComponentSize] = {};
    char file[kFileSize] = {};
    std::uint64_t line = 0;
    // Ended by the first zero word; emptied whenever a code is taken.
    std::uintptr_t extension[kExtensionCount] = {};

    bool isFatal() const noexcept { return code < 0; }
    bool isNotFatal() const noexcept { return code >= 0; }
    bool isWarning() const noexcept { return code > 0; }
    bool isFullSize() const noexcept { return structSize >= kFullSize; }

    // Offers `newCode` with its raise site. A zero status takes any non-zero
    // code, a warning is replaced only by an error, an error is never
    // replaced. Returns whether the code was taken; a refused code leaves
    // the whole record unchanged. Null texts count as empty.
    bool setCode(std::int64_t newCode, const char* componentName, const char* sourceFile,
                 std::uint64_t sourceLine) noexcept;

    // Offers another status's code, raise site and extension list.
    void merge(const tStatus& other) noexcept;
};

static_assert(sizeof(tStatus) == tStatus::kFullSize, "the record layout is fixed at 216 bytes");
static_assert(std::is_standard_layout<tStatus>::value, "the record is shared with C callers");
static_assert(offsetof(tStatus, code) == 8 && offsetof(tStatus, component) == 16 &&
                  offsetof(tStatus, file) == 26 && offsetof(tStatus, line) == 128 &&
                  offsetof(tStatus, extension) == 136,
              "field offsets are part of the record's layout");

// Maps an operating-system error number to a platform code through the
// layer's fixed table: 0 for 0, -52008 for every unmapped or out-of-table
// number (negative numbers included).
std::int64_t platformCodeFromErrno(int errorNumber) noexcept;

// Offers the platform code of `errorNumber` (nothing for 0) with the raise
// site; returns whether it was taken.
bool setCodeFromErrno(tStatus& status, int errorNumber, const char* sourceFile,
                      std::uint64_t sourceLine) noexcept;

}  // namespace qvapal

#endif
