// The byte-level partition access of the record providers
// (TeshDataServer::iBytestreamAccessor) over the data-access functions of
// the platform hardware library, for one partition of one device accessor.
//
// The adapter keeps no session. Every operation but getLocation opens a
// device session (options "none"), takes its calibration-data context (id
// 32, flag 0), opens a data-access session with it, finds the accessor,
// does its calls, and closes the data-access session and then the device
// session, also when an exception passes.
//
// The accessor is the first, in the library's order, whose location and
// descriptor equal the adapter's (same length, same bytes) and whose
// partition list holds the adapter's partition. A library without
// accessors (line 156) or without such an accessor (line 192) gives
// vudevicpp::FailException.
//
// readPartition: nothing stored (0xBFFA9174) reads as 0 bytes: the bytes
// are left as they were when the size query reported it, and emptied when
// the read after a successful size query did. A partition that grows
// between the size query and the read is read again, a bounded number of
// times, then the read fails with -52031 (the data is never padded); any
// other qverr::Exception empties the bytes and passes on. The change count
// is handed back only with a read that succeeded (nothing stored included);
// a failed read leaves the caller's count as it was.
#ifndef CALINFOACCESSOR_DATAACCESSADAPTER_H
#define CALINFOACCESSOR_DATAACCESSADAPTER_H

#include <teshdataserver/ConfigDataProvider.h>

#include <dataaccesshal/DataAccessHALProxy.h>
#include <devicehal/DeviceHALProxy.h>
#include <haldynlib/LibBinding.h>

#include <cstdint>
#include <string>
#include <vector>

namespace CalInfoAccessor {

using DeviceBinding = haldynlib::LibBinding<devicehaldynlib::DeviceHAL>;
using DataAccessBinding = haldynlib::LibBinding<dataaccesshaldynlib::DataAccessHAL>;

class DataAccessAdapter final : public TeshDataServer::iBytestreamAccessor {
public:
    // The two bindings and the two texts are not owned and must outlive
    // the adapter; each operation uses the texts as they are then.
    DataAccessAdapter(const DeviceBinding* deviceBinding, const DataAccessBinding* dataAccessBinding,
                      const std::string* deviceSessionText, const std::string* dataAccessSessionText,
                      std::uint32_t partitionId, std::string deviceDescriptor, std::int32_t location);
    ~DataAccessAdapter() override;

    DataAccessAdapter(const DataAccessAdapter&) = delete;
    DataAccessAdapter& operator=(const DataAccessAdapter&) = delete;

    std::vector<std::uint32_t> getPartitionList() override;
    // No library call.
    const TeshDataServer::PartitionLocation& getLocation() const override { return location_; }
    // The text keeps the size of the library's first answer.
    std::string getPartitionPath(std::uint32_t partitionId) override;
    std::uint32_t getPartitionChangeCount(std::uint32_t partitionId) override;
    std::uint64_t readPartition(std::uint32_t partitionId, qvapal::tBasicString& bytes,
                                std::uint32_t* changeCount) override;
    // Write flag 1 for mode 1, 0 for every other mode.
    void writePartition(std::uint32_t partitionId, const void* data, std::uint64_t size, std::int32_t mode,
                        std::uint32_t* changeCount) override;
    void deletePartition(std::uint32_t partitionId, void* argument) override;

private:
    template <class Operation>
    auto inSessions(Operation&& operation);
    void* findAccessor(dataaccesshal::DataAccessHALInterface& proxy) const;

    const DeviceBinding* deviceBinding_;
    const DataAccessBinding* dataAccessBinding_;
    const std::string* deviceSessionText_;
    const std::string* dataAccessSessionText_;
    std::uint32_t partitionId_;
    TeshDataServer::PartitionLocation location_;
};

}  // namespace CalInfoAccessor

#endif
