// Data-access steps shared by the data-access adapter and the
// calibration-information accessor.
#ifndef CALINFOACCESSOR_SRC_PARTITIONACCESS_H
#define CALINFOACCESSOR_SRC_PARTITIONACCESS_H

#include <dataaccesshal/DataAccessHALProxy.h>

#include <qvapal/basicString.h>
#include <qverr/exception.h>

#include <cstdint>
#include <string>
#include <vector>

namespace CalInfoAccessor {
namespace detail {

// What the data-access functions report for a partition that holds nothing.
constexpr std::int32_t kPartitionEmpty = static_cast<std::int32_t>(0xBFFA9174u);
// Reads of a partition that keeps growing between its size query and the
// read, before the read gives up.
constexpr int kReadAttempts = 4;

// The partition list of one accessor: count query, then fetch; cut or
// extended with zeros to the count of the fetch.
std::vector<std::uint32_t> partitionListOf(dataaccesshal::DataAccessHALInterface& proxy, void* accessor);

// Calls visit(accessor, partition list) for each accessor, in the library's
// order, whose location and descriptor equal the given ones, until visit
// returns true. Returns false when the library reports no accessor at all.
template <class Visit>
bool visitMatchingAccessors(dataaccesshal::DataAccessHALInterface& proxy, std::int32_t location,
                            const std::string& descriptor, Visit&& visit) {
    std::uint64_t count = 0;
    proxy.getAccessors(nullptr, &count);
    if (count == 0) return false;
    std::vector<void*> accessors(count, nullptr);
    std::uint64_t fetched = count;
    proxy.getAccessors(accessors.data(), &fetched);
    if (fetched < count) accessors.resize(fetched);
    for (void* accessor : accessors) {
        dataaccesshal::AccessorDescription description;
        proxy.getAccessorDescriptor(accessor, description);
        if (description.location != location || description.descriptor != descriptor) continue;
        if (visit(accessor, partitionListOf(proxy, accessor))) break;
    }
    return true;
}

// Zero every byte a buffer holds or held, so that nothing of a partition
// (a stored credential) is left in memory the buffer gives back.
void wipe(std::vector<std::uint8_t>& bytes) noexcept;
void wipe(qvapal::tBasicString& bytes) noexcept;

// Room for `size` bytes to be read into; the old content is not kept (in a
// vector, the calibration accessor's, it is wiped first).
void sizeForRead(std::vector<std::uint8_t>& bytes, std::uint64_t size);
void sizeForRead(qvapal::tBasicString& bytes, std::uint64_t size);
inline void* bufferOf(std::vector<std::uint8_t>& bytes) { return bytes.data(); }
inline void* bufferOf(qvapal::tBasicString& bytes) { return bytes.data(); }
inline void shortenTo(std::vector<std::uint8_t>& bytes, std::uint64_t size) { bytes.resize(size); }
inline void shortenTo(qvapal::tBasicString& bytes, std::uint64_t size) { bytes.erase(size, bytes.length() - size); }

// The partition grew on every attempt: -52031 at the partition.
[[noreturn]] void throwPartitionKeptGrowing(std::uint32_t partitionId);

// Reads the whole partition into `bytes`: size query, room for that size
// (`sized` set from then on), read, and the bytes cut to the size the read
// reports. A read that the library refuses as too small, or that reports
// more bytes than there was room for, means the partition grew in between:
// it starts over, at most kReadAttempts times. Returns the size; 0 (with
// `bytes` untouched) when the size query reports 0. The proxy's exceptions
// pass on.
template <class Bytes>
std::uint64_t readWholePartition(dataaccesshal::DataAccessHALInterface& proxy, void* accessor,
                                 std::uint32_t partitionId, Bytes& bytes, std::uint32_t* changeCount, bool& sized) {
    for (int attempt = 1;; ++attempt) {
        std::uint64_t size = 0;
        proxy.readPartition(accessor, partitionId, nullptr, &size, changeCount);
        if (size == 0) return 0;
        sizeForRead(bytes, size);
        sized = true;
        std::uint64_t read = size;
        bool grew = false;
        try {
            proxy.readPartition(accessor, partitionId, bufferOf(bytes), &read, changeCount);
        } catch (const qverr::Exception& error) {
            if (error.code() != qvapalerr_bufferTooSmall) throw;
            grew = true;
        }
        if (!grew && read <= size) {
            shortenTo(bytes, read);
            return read;
        }
        if (attempt == kReadAttempts) throwPartitionKeptGrowing(partitionId);
    }
}

}  // namespace detail
}  // namespace CalInfoAccessor

#endif
