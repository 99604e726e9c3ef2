/*
 * Builds the base part every typed calibration record shares: its key, type number, data instance,
 * priority and stored bytes. The two constructors check the type number first and then either copy
 * the caller's bytes or take them over. getValue and matchesKey answer the provider's questions
 * about a record. In debug builds, UseGuard aborts when a record is used again while a guard on it
 * is still alive.
 */
#include <teshdataserver/ConfigData.h>

#include <caldatac/calData.h>
#include <qverr/exception.h>
#include <qvkzl/errors.h>
#include <qvkzl/raise.h>
#include <qvsdbg/qvsdbg.h>

#include <cstdio>
#include <cstdlib>

namespace TeshDataServer {
namespace {

constexpr const char kSourceFile[] = "DataServer/ConfigData";
constexpr std::int32_t kCopyingConstructorLine = 16;
constexpr std::int32_t kTakingConstructorLine = 30;

[[noreturn]] void throwInvalidType(std::int32_t line) {
    const qverr::SourceLocation location{kSourceFile, line, qvapal::kComponentName,
                                         qvkzl::names::kErrorSoftwareFault};
    qvkzl::raiseWithElaboration(qvkzl::kErrorSoftwareFault, location, "data type is invalid");
}

// Called from the initialiser list, so a constructor given an invalid type throws before its body
// copies or takes bytes; in the taking form the caller's string keeps its bytes. The line number
// tells which constructor failed: 16 for copying, 30 for taking.
ConfigDataType validType(ConfigDataType type, std::int32_t line) {
    if (type == kNoConfigDataType) throwInvalidType(line);
    return type;
}

}  // namespace

// The reserved byte is always 0 here, so keys built from stored entries match only keys whose
// reserved byte is also 0.
UidKey UidKey::fromUid(const CalDataC::Uid& uid) noexcept { return UidKey{uid.type, uid.instance, 0}; }

ConfigDataKey::ConfigDataKey(const CalDataC::Uid& uid) noexcept : uid(UidKey::fromUid(uid)) {}

// Example: type 0x1A, instance 3, reserved 0 and an empty descriptor give: UID type 0x1a instance
// 3 Device Descriptor "". The reserved part appears only when it is nonzero.
std::string ConfigDataKey::toString() const {
    char number[64];
    std::string text = "UID type 0x";
    std::snprintf(number, sizeof number, "%x instance %u", static_cast<unsigned>(uid.type),
                  static_cast<unsigned>(uid.instance));
    text += number;
    if (uid.reserved != 0) {
        std::snprintf(number, sizeof number, " reserved: %u", static_cast<unsigned>(uid.reserved));
        text += number;
    }
    text += " Device Descriptor \"";
    text += deviceDescriptor;
    text += '"';
    return text;
}

ConfigData::ConfigData(ConfigDataType type, const ConfigDataKey& key, std::uint16_t dataInstance,
                       const char* bytes, std::size_t length)
    : key(key), type(validType(type, kCopyingConstructorLine)), dataInstance(dataInstance) {
    // assign() never throws: a failed copy (or SIZE_MAX) only sets the flag.
    if (length != 0) rawBytes.assign(bytes, length);
}

ConfigData::ConfigData(ConfigDataType type, const ConfigDataKey& key, std::uint16_t dataInstance,
                       qvapal::tBasicString& bytes)
    : key(key), type(validType(type, kTakingConstructorLine)), dataInstance(dataInstance) {
    // The swap gives the caller the record's freshly built string in exchange, so the bytes move
    // without a copy.
    rawBytes.swap(bytes);
}

ConfigData::~ConfigData() = default;

// Base records report false, so takeRecords parses them before handing them out.
bool ConfigData::keepsRawBytes() const noexcept { return false; }

void ConfigData::getValue(ConfigDataDescription& out) const {
    out.dataInstance = dataInstance;
    out.priority = priority;
    out.value = "no value, see getConfigDataCluster";
    out.uid = key.uid;
    out.deviceDescriptor = key.deviceDescriptor;
}

// Only the key and type are compared; data instance and priority are ignored, so every instance
// and priority of one key matches.
bool ConfigData::matchesKey(const ConfigDataRequest& request) const noexcept {
    return request.key == key && request.type == type;
}

#ifndef NDEBUG
namespace {

[[noreturn]] void reportOverlappingUse(const ConfigData& record) noexcept {
    static const qvsdbg_CallSite site = QVSDBG_CALL_SITE;
    qvsdbg_printMessage(QVSDBG_LEVEL_ERROR, &site,
                        "calibration record used by two threads at once (data type %d)",
                        static_cast<int>(record.type));
    std::abort();
}

}  // namespace
#endif

ConfigData::UseGuard::UseGuard(const ConfigData& record) noexcept : record_(record) {
#ifndef NDEBUG
    // exchange returns the earlier flag, so true means another guard on this record is still
    // alive. That includes a nested guard on the same thread, which also aborts. In release builds
    // nothing is checked.
    if (record_.inUse_.exchange(true, std::memory_order_acquire)) reportOverlappingUse(record_);
#endif
}

ConfigData::UseGuard::~UseGuard() {
#ifndef NDEBUG
    record_.inUse_.store(false, std::memory_order_release);
#else
    static_cast<void>(record_);
#endif
}

}  // namespace TeshDataServer
