/*
 * Implements the out-of-line partition helpers: fetching an accessor's partition list, wiping and
 * sizing read buffers of both kinds, and raising the error readWholePartition gives when a
 * partition keeps growing.
 */
#include "partitionAccess.h"

#include <qvkzl/raise.h>

#include <openssl/crypto.h>

namespace CalInfoAccessor {
namespace detail {
namespace {
constexpr char kSourceFile[] = "source/shared/VudEviUtilities/CalibrationInfoAccessor/PartitionAccess";
}  // namespace

std::vector<std::uint32_t> partitionListOf(dataaccesshal::DataAccessHALInterface& proxy, void* accessor) {
    std::uint64_t count = 0;
    proxy.getPartitionList(accessor, nullptr, &count);
    // A count of 0 skips the fetch and gives an empty list.
    if (count == 0) return {};
    std::vector<std::uint32_t> ids(count, 0);
    proxy.getPartitionList(accessor, ids.data(), &count);
    // The list is trimmed to the fetch's count: a first answer of 3 followed by 2 fetched ids
    // gives 2 ids.
    ids.resize(count, 0);
    return ids;
}

void wipe(std::vector<std::uint8_t>& bytes) noexcept {
    // Growing to the capacity (never a new block) zeroes what lies beyond
    // the size; the cleanse covers the rest.
    bytes.resize(bytes.capacity());
    if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
}

void wipe(qvapal::tBasicString& bytes) noexcept {
    if (bytes.data() != nullptr) OPENSSL_cleanse(bytes.data(), bytes.capacity());
}

// The old block is wiped before the resize, because growing past the capacity moves the content to
// a new block and frees the old one unwiped.
void sizeForRead(std::vector<std::uint8_t>& bytes, std::uint64_t size) {
    wipe(bytes);
    bytes.clear();
    bytes.resize(size);
}

void sizeForRead(qvapal::tBasicString& bytes, std::uint64_t size) {
    qvapal::tStatus status;
    bytes.resizeWithStatus(size, status);
    // A failed resize is raised as an exception here; unlike the vector, the string's old content
    // is not wiped.
    qverr::throwIfError(status);
}

void throwPartitionKeptGrowing(std::uint32_t partitionId) {
    const qverr::SourceLocation location{kSourceFile, 60, qvapal::kComponentName, "qvapalerr_resourceBusy"};
    // The partition id is attached as elaboration, so the error names the partition that kept
    // growing.
    qvkzl::raiseWithElaboration(qvapalerr_resourceBusy, location, "partition kept growing while it was read",
                                [&](qvkzl::OrderedDataBuilder& builder) {
                                    builder.addUInt32Usage("Partition", partitionId);
                                });
}

}  // namespace detail
}  // namespace CalInfoAccessor
