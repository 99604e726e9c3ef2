#include "partitionAccess.h"

#include <qvkzl/OrderedDataBuilder.h>

namespace CalInfoAccessor {
namespace detail {
namespace {
constexpr char kSourceFile[] = "source/shared/VudEviUtilities/CalibrationInfoAccessor/PartitionAccess";
}  // namespace

std::vector<std::uint32_t> partitionListOf(dataaccesshal::DataAccessHALInterface& proxy, void* accessor) {
    std::uint64_t count = 0;
    proxy.getPartitionList(accessor, nullptr, &count);
    if (count == 0) return {};
    std::vector<std::uint32_t> ids(count, 0);
    proxy.getPartitionList(accessor, ids.data(), &count);
    ids.resize(count, 0);
    return ids;
}

void sizeForRead(std::vector<std::uint8_t>& bytes, std::uint64_t size) {
    bytes.clear();
    bytes.resize(size);
}

void sizeForRead(qvapal::tBasicString& bytes, std::uint64_t size) {
    qvapal::tStatus status;
    bytes.resizeWithStatus(size, status);
    qverr::throwIfError(status);
}

void throwPartitionKeptGrowing(std::uint32_t partitionId) {
    const qverr::SourceLocation location{kSourceFile, 60, qvapal::kComponentName, "qvapalerr_resourceBusy"};
    qverr::Exception error;
    if (error.status().setCodeAt(qvapalerr_resourceBusy, location)) {
        error.status().payloadCursor(2);
        qvkzl::OrderedDataBuilder(error.status(), qvkzl::kTranslatorName)
            .addElaboration("partition kept growing while it was read")
            .addUInt32Usage("Partition", partitionId);
    }
    throw error;
}

}  // namespace detail
}  // namespace CalInfoAccessor
