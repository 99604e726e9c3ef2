/*
 * Wraps the data-access calls for one partition. Each public method opens a device session and a
 * data-access session from the stored bindings and texts. It then picks the accessor whose
 * location and descriptor match and whose partition list holds the constructor's partition, and
 * runs one library call on that accessor. Nothing but the constructor's values is kept between
 * calls, so every call repeats the session setup and the accessor search. Library errors pass on;
 * readPartition is the exception, turning an empty partition into a size of 0.
 */
#include <calinfoaccessor/DataAccessAdapter.h>

#include <vudevicpp/hresultexception.h>

#include <algorithm>

#include "partitionAccess.h"

namespace CalInfoAccessor {
namespace {

constexpr char kSourceFile[] = "source/shared/VudEviUtilities/CalibrationInfoAccessor/DataAccessAdapter";
// The two line values given to the error location only tell apart the two failures of
// findAccessor: no accessor at all, or none that matches.
constexpr std::int32_t kNoAccessorsLine = 156;
constexpr std::int32_t kNoMatchingAccessorLine = 192;

[[noreturn]] void throwFail(std::int32_t line) {
    throw vudevicpp::FailException(vudevicpp::ErrorLocation{kSourceFile, line, qvapal::kComponentName});
}

}  // namespace

// Only the pointers are kept, and inSessions dereferences them on every call, so the bindings and
// both session texts must outlive the adapter.
DataAccessAdapter::DataAccessAdapter(const DeviceBinding* deviceBinding, const DataAccessBinding* dataAccessBinding,
                                     const std::string* deviceSessionText, const std::string* dataAccessSessionText,
                                     std::uint32_t partitionId, std::string deviceDescriptor, std::int32_t location)
    : deviceBinding_(deviceBinding),
      dataAccessBinding_(dataAccessBinding),
      deviceSessionText_(deviceSessionText),
      dataAccessSessionText_(dataAccessSessionText),
      partitionId_(partitionId) {
    location_.location = location;
    location_.deviceDescriptor = std::move(deviceDescriptor);
}

DataAccessAdapter::~DataAccessAdapter() = default;

// The data-access session is declared after the device session, so it is
// closed first, also when the operation throws.
template <class Operation>
auto DataAccessAdapter::inSessions(Operation&& operation) {
    const auto device = OrvelVudEVIExpert::newDeviceHALProxy(*deviceBinding_, deviceSessionText_->c_str(), "none");
    const auto dataAccess =
        OrvelVudEVIExpert::newDataAccessHALProxy(*dataAccessBinding_, *device, dataAccessSessionText_->c_str());
    // When findAccessor throws, the operation is never called; the sessions still close as the
    // stack unwinds.
    void* accessor = findAccessor(*dataAccess);
    return operation(*dataAccess, accessor);
}

void* DataAccessAdapter::findAccessor(dataaccesshal::DataAccessHALInterface& proxy) const {
    void* found = nullptr;
    const bool any = detail::visitMatchingAccessors(
        proxy, location_.location, location_.deviceDescriptor,
        [&](void* accessor, const std::vector<std::uint32_t>& ids) {
            // Returning true stops the visit, so of several matching accessors that list the
            // partition, the first in the library's order wins.
            if (std::find(ids.begin(), ids.end(), partitionId_) == ids.end()) return false;
            found = accessor;
            return true;
        });
    // Checked first, so an empty accessor list is told apart from accessors that exist but where
    // none matches location, descriptor and partition.
    if (!any) throwFail(kNoAccessorsLine);
    if (found == nullptr) throwFail(kNoMatchingAccessorLine);
    return found;
}

// The list belongs to the accessor chosen for the constructor's partition. The other methods also
// choose their accessor by that partition, even when they are given another id.
std::vector<std::uint32_t> DataAccessAdapter::getPartitionList() {
    return inSessions([](dataaccesshal::DataAccessHALInterface& proxy, void* accessor) {
        return detail::partitionListOf(proxy, accessor);
    });
}

std::string DataAccessAdapter::getPartitionPath(std::uint32_t partitionId) {
    return inSessions([partitionId](dataaccesshal::DataAccessHALInterface& proxy, void* accessor) {
        std::uint64_t size = 0;
        proxy.getPartitionPath(accessor, partitionId, nullptr, &size);
        std::string path(size, '\0');
        // The second answer's size is not taken: the text keeps the first.
        proxy.getPartitionPath(accessor, partitionId, path.data(), &size);
        return path;
    });
}

// A size query with no buffer: the library reports the change count alongside the size, so no
// partition bytes are read.
std::uint32_t DataAccessAdapter::getPartitionChangeCount(std::uint32_t partitionId) {
    return inSessions([partitionId](dataaccesshal::DataAccessHALInterface& proxy, void* accessor) {
        std::uint64_t size = 0;
        std::uint32_t changeCount = 0;
        proxy.readPartition(accessor, partitionId, nullptr, &size, &changeCount);
        return changeCount;
    });
}

std::uint64_t DataAccessAdapter::readPartition(std::uint32_t partitionId, qvapal::tBasicString& bytes,
                                               std::uint32_t* changeCount) {
    bool sized = false;
    // The library reports a count with the size query already: it reaches
    // the caller only with a read that succeeded, so that a failed read is
    // never taken for a read of that count.
    std::uint32_t readCount = changeCount != nullptr ? *changeCount : 0;
    std::uint32_t* const countOut = changeCount != nullptr ? &readCount : nullptr;
    try {
        const std::uint64_t size = inSessions([&](dataaccesshal::DataAccessHALInterface& proxy, void* accessor) {
            const std::uint64_t read =
                detail::readWholePartition(proxy, accessor, partitionId, bytes, countOut, sized);
            // readWholePartition leaves the bytes untouched when the size query reports 0, so the
            // caller's old content is erased here.
            if (read == 0) bytes.erase(0, bytes.length());
            return read;
        });
        // Written back only after the whole read succeeded; an exception that is not a
        // qverr::Exception leaves *changeCount as it was.
        if (changeCount != nullptr) *changeCount = readCount;
        return size;
    } catch (const qverr::Exception& error) {
        // When the size query itself reports the partition empty, sized is still false and the
        // bytes keep the caller's content; 0 is returned either way.
        if (error.code() == detail::kPartitionEmpty) {
            // Once sized for the read the bytes hold nothing defined: they
            // are emptied rather than handed back.
            if (sized) bytes.erase(0, bytes.length());
            if (changeCount != nullptr) *changeCount = readCount;
            return 0;
        }
        // Any other qverr error empties the bytes before it is rethrown, whether or not they were
        // sized.
        bytes.erase(0, bytes.length());
        throw;
    }
}

void DataAccessAdapter::writePartition(std::uint32_t partitionId, const void* data, std::uint64_t size,
                                       std::int32_t mode, std::uint32_t* changeCount) {
    inSessions([&](dataaccesshal::DataAccessHALInterface& proxy, void* accessor) {
        // Only mode 1 is passed as 1; every other value, such as 0 or 2, is passed as 0.
        proxy.writePartition(accessor, partitionId, mode == 1 ? 1 : 0, data, size, changeCount);
        return 0;
    });
}

void DataAccessAdapter::deletePartition(std::uint32_t partitionId, void* argument) {
    inSessions([&](dataaccesshal::DataAccessHALInterface& proxy, void* accessor) {
        proxy.deletePartition(accessor, partitionId, argument);
        return 0;
    });
}

}  // namespace CalInfoAccessor
