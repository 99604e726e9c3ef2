#include <teshdataserver/CalDataStructWrapper.h>

#include <qvkzl/errors.h>
#include <qvkzl/raise.h>

#include <new>
#include <string>

namespace TeshDataServer {
namespace detail {
namespace {

constexpr const char kSourceFile[] = "DataServer/CalDataStructWrapper";
constexpr std::int32_t kDeserializationFailureLine = 86;
constexpr std::int32_t kRemainingDataLine = 94;
// The caller's string could not take the serialised bytes.
constexpr std::uint64_t kSerializeOutputLine = 118;

}  // namespace

void throwDeserializationFailure(ConfigDataType type, const ConfigDataKey& key) {
    static const qverr::SourceLocation location{kSourceFile, kDeserializationFailureLine, qvapal::kComponentName,
                                                qvkzl::names::kErrorEEPROMDataInvalid};
    qvkzl::raiseWithElaboration(qvkzl::kErrorEEPROMDataInvalid, location,
                                "unknown failure at device data deserialization.",
                                [&](qvkzl::OrderedDataBuilder& builder) {
                                    const std::string keyText = key.toString();
                                    builder.addInt32Usage("DataType", static_cast<std::int32_t>(type))
                                        .addStringUsage("key", keyText.c_str());
                                });
}

void throwRemainingData(std::uint64_t remaining) {
    static const qverr::SourceLocation location{kSourceFile, kRemainingDataLine, qvapal::kComponentName,
                                                qvkzl::names::kErrorSoftwareFault};
    qvkzl::raiseWithElaboration(qvkzl::kErrorSoftwareFault, location,
                                "unexpected remaining data after deserialization: bytes",
                                [&](qvkzl::OrderedDataBuilder& builder) {
                                    builder.addUInt64Usage(qvkzl::kUsageTypeValue, remaining);
                                });
}

void assignSerialized(qvapal::tBasicString& out, const char* bytes, std::size_t count) {
    out.assign(bytes, count);
    // assign() keeps the old content when it cannot allocate, and it only
    // allocates when the old capacity (hence the old length) is below
    // `count`: a length other than `count` is exactly that failure.
    if (out.length() == count) return;
    out.erase(0, out.length());
    qvapal::tStatus status;
    status.setCode(qvapal::tStatus::kOutOfMemory, qvapal::kComponentName, kSourceFile, kSerializeOutputLine);
    qverr::throwIfError(status);
    throw std::bad_alloc();  // only reached while another exception unwinds
}

}  // namespace detail
}  // namespace TeshDataServer
