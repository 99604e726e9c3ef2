#include <teshdataserver/CalDataStructWrapper.h>

#include <qvkzl/OrderedDataBuilder.h>
#include <qvkzl/errors.h>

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
    qverr::Exception error;
    if (error.status().setCodeAt(qvkzl::kErrorEEPROMDataInvalid, location)) {
        error.status().payloadCursor(2);
        const std::string keyText = key.toString();
        qvkzl::OrderedDataBuilder(error.status(), qvkzl::kTranslatorName)
            .addElaboration("unknown failure at device data deserialization.")
            .addInt32Usage("DataType", static_cast<std::int32_t>(type))
            .addStringUsage("key", keyText.c_str());
    }
    throw error;
}

void throwRemainingData(std::uint64_t remaining) {
    static const qverr::SourceLocation location{kSourceFile, kRemainingDataLine, qvapal::kComponentName,
                                                qvkzl::names::kErrorSoftwareFault};
    qverr::Exception error;
    if (error.status().setCodeAt(qvkzl::kErrorSoftwareFault, location)) {
        error.status().payloadCursor(2);
        qvkzl::OrderedDataBuilder(error.status(), qvkzl::kTranslatorName)
            .addElaboration("unexpected remaining data after deserialization: bytes")
            .addUInt64Usage(qvkzl::kUsageTypeValue, remaining);
    }
    throw error;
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
