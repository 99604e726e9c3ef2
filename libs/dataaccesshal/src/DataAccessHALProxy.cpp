/*
 * Implements the data-access session over the bound function table. The constructor checks that
 * da_open and da_close are bound, then opens a handle with the device context, and the destructor
 * closes it. Every other operation checks that its function is bound, calls it with the session
 * handle and a fresh status record, and hands that record to checkStatusRecord, which throws on a
 * negative code. Only getAccessorDescriptor does the size-then-fetch pair itself.
 * newDataAccessHALProxy takes the calibration-data context from a device session and opens a proxy
 * with it.
 */
#include <dataaccesshal/DataAccessHALProxy.h>

#include <haldynlib/ProxyErrors.h>
#include <qverr/status.h>

#include <cstring>
#include <vector>

namespace dataaccesshal {

namespace {

// Reported as the source file of the -52006 error that a missing function raises.
constexpr char kFile[] = "dep_mirror/deps/DataAccessHALProxy/includes/DataAccessHALProxy/DataAccessHALProxy";

// Throws before any library call, so an unbound slot is never called; `line` is recorded with
// kFile in the error.
void require(bool available, std::int32_t line) {
    if (!available) haldynlib::throwMissingFunction(kFile, line);
}

}  // namespace

DataAccessHALProxy::DataAccessHALProxy(const dataaccesshaldynlib::DataAccessHALInterface& table,
                                       const char* descriptor, void* context)
    : table_(&table) {
    // Close is required up front because the destructor calls da_close without checking; otherwise
    // a session could open that could never be closed.
    require(table_->has_da_open() && table_->has_da_close(), 19);
    qverr::Status status;
    // If checkStatusRecord throws, the constructor fails and the destructor never runs, so a
    // failed open is not followed by da_close.
    table_->da_open(descriptor, context, &handle_, &status);
    haldynlib::checkStatusRecord(status);
}

// The close result is ignored; da_close takes no status record.
DataAccessHALProxy::~DataAccessHALProxy() { table_->da_close(handle_); }

void DataAccessHALProxy::getAccessors(void** accessors, std::uint64_t* count) {
    require(table_->has_da_getAccessors(), 38);
    qverr::Status status;
    table_->da_getAccessors(handle_, accessors, count, &status);
    haldynlib::checkStatusRecord(status);
}

void DataAccessHALProxy::getAccessorDescriptor(void* accessor, AccessorDescription& description) {
    require(table_->has_da_getAccessorDescriptor(), 49);
    std::uint64_t size = 0;
    {
        qverr::Status status;
        // The first call passes null location and buffer and only learns the size.
        table_->da_getAccessorDescriptor(handle_, accessor, nullptr, nullptr, &size, &status);
        haldynlib::checkStatusRecord(status);
    }
    // `queried` is kept because the second call may rewrite `size`; the text length is bounded by
    // `queried`.
    const std::uint64_t queried = size;
    std::vector<char> buffer(queried, '\0');
    std::int32_t location = 0;
    qverr::Status status;
    // With size 0 no buffer is passed, but the call is still made so that it sets the location.
    table_->da_getAccessorDescriptor(handle_, accessor, &location, queried != 0 ? buffer.data() : nullptr, &size,
                                     &status);
    haldynlib::checkStatusRecord(status);
    // Example: with queried 10 and a NUL at index 4, length is 4; with no NUL, all 10 bytes are
    // taken.
    const void* nul = queried != 0 ? std::memchr(buffer.data(), '\0', queried) : nullptr;
    const std::size_t length = nul != nullptr ? static_cast<const char*>(nul) - buffer.data() : queried;
    // `description` is only changed after both calls succeed; a throw leaves its old values.
    description.location = location;
    description.descriptor.assign(buffer.data(), length);
}

void DataAccessHALProxy::getPartitionList(void* accessor, std::uint32_t* ids, std::uint64_t* count) {
    require(table_->has_da_getPartitionList(), 73);
    qverr::Status status;
    table_->da_getPartitionList(handle_, accessor, ids, count, &status);
    haldynlib::checkStatusRecord(status);
}

void DataAccessHALProxy::getPartitionPath(void* accessor, std::uint32_t partitionId, char* buffer,
                                          std::uint64_t* size) {
    require(table_->has_da_getPartitionPath(), 84);
    qverr::Status status;
    table_->da_getPartitionPath(handle_, accessor, partitionId, buffer, size, &status);
    haldynlib::checkStatusRecord(status);
}

void DataAccessHALProxy::readPartition(void* accessor, std::uint32_t partitionId, void* buffer, std::uint64_t* size,
                                       std::uint32_t* changeCount) {
    require(table_->has_da_readPartition(), 95);
    qverr::Status status;
    table_->da_readPartition(handle_, accessor, partitionId, buffer, size, changeCount, &status);
    haldynlib::checkStatusRecord(status);
}

void DataAccessHALProxy::writePartition(void* accessor, std::uint32_t partitionId, std::uint8_t flag,
                                        const void* data, std::uint64_t byteCount, std::uint32_t* changeCount) {
    require(table_->has_da_writePartition(), 106);
    qverr::Status status;
    table_->da_writePartition(handle_, accessor, partitionId, flag, data, byteCount, changeCount, &status);
    haldynlib::checkStatusRecord(status);
}

void DataAccessHALProxy::flushPartition(void* accessor, std::uint32_t partitionId) {
    require(table_->has_da_flushPartition(), 117);
    qverr::Status status;
    table_->da_flushPartition(handle_, accessor, partitionId, &status);
    haldynlib::checkStatusRecord(status);
}

void DataAccessHALProxy::deletePartition(void* accessor, std::uint32_t partitionId, void* p) {
    require(table_->has_da_deletePartition(), 128);
    qverr::Status status;
    table_->da_deletePartition(handle_, accessor, partitionId, p, &status);
    haldynlib::checkStatusRecord(status);
}

}  // namespace dataaccesshal

namespace OrvelVudEVIExpert {

std::unique_ptr<dataaccesshal::DataAccessHALProxy> newDataAccessHALProxy(
    const haldynlib::LibBinding<dataaccesshaldynlib::DataAccessHAL>& binding, devicehal::DeviceHALInterface& device,
    const char* descriptor) {
    // If getContext throws, no data session is opened; the context stays owned by `device`, which
    // must outlive the result.
    void* context = device.getContext(devicehal::kContextCalibrationData, 0);
    // The proxy keeps a pointer to `binding.table`, so the binding must outlive it.
    return std::make_unique<dataaccesshal::DataAccessHALProxy>(binding.table, descriptor, context);
}

}  // namespace OrvelVudEVIExpert
