// The data-access functions of the platform hardware library "libqv4711hal.so",
// bound at run time by name into a table of function pointers.
//
// The table only holds the addresses: per function an availability test and a
// forwarder that calls the function with the caller's arguments unchanged.
// Calling the forwarder of a function whose availability test is false is
// outside the contract; the session proxies test availability first.
#ifndef DATAACCESSHAL_DATAACCESSHAL_H
#define DATAACCESSHAL_DATAACCESSHAL_H

#include <qvdynlib/FunctionTable.h>
#include <qverr/status.h>

#include <cstddef>
#include <cstdint>

// Every function of the set in binding order, the order of the table's
// slots and of kFunctionNames: X(name, result, (parameters), (arguments)).
// Every function returns a status code (0 success, negative error, positive
// warning); for those reporting through a qverr::Status the result is unused.
#define DATAACCESSHAL_FUNCTIONS(X) \
    X(da_open, std::int32_t, (const char* descriptor, void* context, void** handle, qverr::Status* status), (descriptor, context, handle, status)) \
    X(da_close, std::int32_t, (void* handle), (handle)) \
    X(da_getAccessors, std::int32_t, (void* handle, void** accessors, std::uint64_t* count, qverr::Status* status), (handle, accessors, count, status)) \
    X(da_getAccessorDescriptor, std::int32_t, (void* handle, void* accessor, std::int32_t* location, char* buffer, std::uint64_t* size, qverr::Status* status), (handle, accessor, location, buffer, size, status)) \
    X(da_getPartitionList, std::int32_t, (void* handle, void* accessor, std::uint32_t* ids, std::uint64_t* count, qverr::Status* status), (handle, accessor, ids, count, status)) \
    X(da_getPartitionPath, std::int32_t, (void* handle, void* accessor, std::uint32_t partitionId, char* buffer, std::uint64_t* size, qverr::Status* status), (handle, accessor, partitionId, buffer, size, status)) \
    X(da_readPartition, std::int32_t, (void* handle, void* accessor, std::uint32_t partitionId, void* buffer, std::uint64_t* size, std::uint32_t* changeCount, qverr::Status* status), (handle, accessor, partitionId, buffer, size, changeCount, status)) \
    X(da_writePartition, std::int32_t, (void* handle, void* accessor, std::uint32_t partitionId, std::uint8_t flag, const void* data, std::uint64_t byteCount, std::uint32_t* changeCount, qverr::Status* status), (handle, accessor, partitionId, flag, data, byteCount, changeCount, status)) \
    X(da_flushPartition, std::int32_t, (void* handle, void* accessor, std::uint32_t partitionId, qverr::Status* status), (handle, accessor, partitionId, status)) \
    X(da_deletePartition, std::int32_t, (void* handle, void* accessor, std::uint32_t partitionId, void* p, qverr::Status* status), (handle, accessor, partitionId, p, status))

namespace dataaccesshaldynlib {

QVDYNLIB_FUNCTION_TABLE(DATAACCESSHAL_FUNCTIONS)
static_assert(kFunctionCount == 10, "the set has 10 functions");

class DataAccessHALInterface {
public:
    virtual ~DataAccessHALInterface() = default;

    DATAACCESSHAL_FUNCTIONS(QVDYNLIB_DECLARE_FUNCTION)
};

class DataAccessHAL final : public DataAccessHALInterface {
public:
    DataAccessHAL() noexcept = default;
    ~DataAccessHAL() override;
    DataAccessHAL(const DataAccessHAL&) = delete;
    DataAccessHAL& operator=(const DataAccessHAL&) = delete;

    // Looks up every name of kFunctionNames in `library`, also after a miss;
    // a missing symbol leaves its function unavailable, and `bindingStatus`
    // keeps the first failure (see haldynlib::bindFunctions).
    void bind(void* library, qverr::Status& bindingStatus) noexcept;

    DATAACCESSHAL_FUNCTIONS(QVDYNLIB_FORWARD_FUNCTION)

private:
    void* functions_[kFunctionCount] = {};
};

}  // namespace dataaccesshaldynlib

#endif
