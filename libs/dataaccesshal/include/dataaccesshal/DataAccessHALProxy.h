// A data-access session opened with a device context (id 32 of a
// devicehal::DeviceHALProxy, which must outlive it): the data accessors of a
// device and the partitions behind them.
//
// Every library function but da_close reports through a status record; a
// negative code is thrown as qverr::Exception carrying that status as the
// library filled it, a warning is dropped. A missing function throws -52006
// (<haldynlib/ProxyErrors.h>). The operations other than
// getAccessorDescriptor pass their arguments through unchanged, so callers
// use the usual pair of calls themselves: null buffer to learn the count or
// size, then a buffer of that size.
#ifndef DATAACCESSHAL_DATAACCESSHALPROXY_H
#define DATAACCESSHAL_DATAACCESSHALPROXY_H

#include <dataaccesshal/DataAccessHAL.h>
#include <devicehal/DeviceHALProxy.h>
#include <haldynlib/LibBinding.h>

#include <cstdint>
#include <memory>
#include <string>

namespace dataaccesshal {

// What an accessor reaches: its location (0 "Flash", 1 "File", ...) and the
// device descriptor text.
struct AccessorDescription {
    std::int32_t location = 0;
    std::string descriptor;
};

class DataAccessHALInterface {
public:
    virtual ~DataAccessHALInterface() = default;

    virtual void getAccessors(void** accessors, std::uint64_t* count) = 0;
    // Size query, then fetch; the descriptor ends at the first NUL and is at
    // most the queried size long.
    virtual void getAccessorDescriptor(void* accessor, AccessorDescription& description) = 0;
    virtual void getPartitionList(void* accessor, std::uint32_t* ids, std::uint64_t* count) = 0;
    virtual void getPartitionPath(void* accessor, std::uint32_t partitionId, char* buffer, std::uint64_t* size) = 0;
    virtual void readPartition(void* accessor, std::uint32_t partitionId, void* buffer, std::uint64_t* size,
                               std::uint32_t* changeCount) = 0;
    virtual void writePartition(void* accessor, std::uint32_t partitionId, std::uint8_t flag, const void* data,
                                std::uint64_t byteCount, std::uint32_t* changeCount) = 0;
    virtual void flushPartition(void* accessor, std::uint32_t partitionId) = 0;
    virtual void deletePartition(void* accessor, std::uint32_t partitionId, void* p) = 0;
};

class DataAccessHALProxy final : public DataAccessHALInterface {
public:
    // Opens a session on `descriptor` with the device context `context`.
    // Throws -52006 without calling anything when da_open or da_close is
    // missing, and the open's error. `table` must outlive the proxy.
    DataAccessHALProxy(const dataaccesshaldynlib::DataAccessHALInterface& table, const char* descriptor,
                       void* context);
    ~DataAccessHALProxy() override;
    DataAccessHALProxy(const DataAccessHALProxy&) = delete;
    DataAccessHALProxy& operator=(const DataAccessHALProxy&) = delete;

    void getAccessors(void** accessors, std::uint64_t* count) override;
    void getAccessorDescriptor(void* accessor, AccessorDescription& description) override;
    void getPartitionList(void* accessor, std::uint32_t* ids, std::uint64_t* count) override;
    void getPartitionPath(void* accessor, std::uint32_t partitionId, char* buffer, std::uint64_t* size) override;
    void readPartition(void* accessor, std::uint32_t partitionId, void* buffer, std::uint64_t* size,
                       std::uint32_t* changeCount) override;
    void writePartition(void* accessor, std::uint32_t partitionId, std::uint8_t flag, const void* data,
                        std::uint64_t byteCount, std::uint32_t* changeCount) override;
    void flushPartition(void* accessor, std::uint32_t partitionId) override;
    void deletePartition(void* accessor, std::uint32_t partitionId, void* p) override;

private:
    const dataaccesshaldynlib::DataAccessHALInterface* table_;
    void* handle_ = nullptr;
};

}  // namespace dataaccesshal

namespace OrvelVudEVIExpert {

// Asks `device` for its calibration-data context (id 32, flag 0) and opens
// a data-access session with it on `binding`'s table. The binding and the
// device session must outlive the result.
std::unique_ptr<dataaccesshal::DataAccessHALProxy> newDataAccessHALProxy(
    const haldynlib::LibBinding<dataaccesshaldynlib::DataAccessHAL>& binding, devicehal::DeviceHALInterface& device,
    const char* descriptor);

}  // namespace OrvelVudEVIExpert

#endif
