// The data-access functions of the platform hardware library "libqv4711hal.so",
// bound at run time by name into a table of function pointers.
//
// The table only holds the addresses: per function an availability test and a
// forwarder that calls the function with the caller's arguments unchanged.
// Calling the forwarder of a function whose availability test is false is
// outside the contract; the session proxies test availability first.
#ifndef DATAACCESSHAL_DATAACCESSHAL_H
#define DATAACCESSHAL_DATAACCESSHAL_H

#include <qverr/status.h>

#include <cstddef>
#include <cstdint>

namespace dataaccesshaldynlib {

// The C signature of every function of the set, in binding order. Every
// function returns a status code (0 success, negative error, positive
// warning); for those reporting through a qverr::Status the result is unused.
using da_open_fn = std::int32_t (*)(const char*, void*, void**, qverr::Status*);
using da_close_fn = std::int32_t (*)(void*);
using da_getAccessors_fn = std::int32_t (*)(void*, void**, std::uint64_t*, qverr::Status*);
using da_getAccessorDescriptor_fn = std::int32_t (*)(void*, void*, std::int32_t*, char*, std::uint64_t*, qverr::Status*);
using da_getPartitionList_fn = std::int32_t (*)(void*, void*, std::uint32_t*, std::uint64_t*, qverr::Status*);
using da_getPartitionPath_fn = std::int32_t (*)(void*, void*, std::uint32_t, char*, std::uint64_t*, qverr::Status*);
using da_readPartition_fn = std::int32_t (*)(void*, void*, std::uint32_t, void*, std::uint64_t*, std::uint32_t*, qverr::Status*);
using da_writePartition_fn = std::int32_t (*)(void*, void*, std::uint32_t, std::uint8_t, const void*, std::uint64_t, std::uint32_t*, qverr::Status*);
using da_flushPartition_fn = std::int32_t (*)(void*, void*, std::uint32_t, qverr::Status*);
using da_deletePartition_fn = std::int32_t (*)(void*, void*, std::uint32_t, void*, qverr::Status*);

constexpr std::size_t kFunctionCount = 10;
// The symbol names, in binding order (the order of the table's pointers).
extern const char* const kFunctionNames[kFunctionCount];

class DataAccessHALInterface {
public:
    virtual ~DataAccessHALInterface() = default;

    virtual bool has_da_open() const noexcept = 0;
    virtual std::int32_t da_open(const char* descriptor, void* context, void** handle, qverr::Status* status) const = 0;

    virtual bool has_da_close() const noexcept = 0;
    virtual std::int32_t da_close(void* handle) const = 0;

    virtual bool has_da_getAccessors() const noexcept = 0;
    virtual std::int32_t da_getAccessors(void* handle, void** accessors, std::uint64_t* count, qverr::Status* status) const = 0;

    virtual bool has_da_getAccessorDescriptor() const noexcept = 0;
    virtual std::int32_t da_getAccessorDescriptor(void* handle, void* accessor, std::int32_t* location, char* buffer, std::uint64_t* size, qverr::Status* status) const = 0;

    virtual bool has_da_getPartitionList() const noexcept = 0;
    virtual std::int32_t da_getPartitionList(void* handle, void* accessor, std::uint32_t* ids, std::uint64_t* count, qverr::Status* status) const = 0;

    virtual bool has_da_getPartitionPath() const noexcept = 0;
    virtual std::int32_t da_getPartitionPath(void* handle, void* accessor, std::uint32_t partitionId, char* buffer, std::uint64_t* size, qverr::Status* status) const = 0;

    virtual bool has_da_readPartition() const noexcept = 0;
    virtual std::int32_t da_readPartition(void* handle, void* accessor, std::uint32_t partitionId, void* buffer, std::uint64_t* size, std::uint32_t* changeCount, qverr::Status* status) const = 0;

    virtual bool has_da_writePartition() const noexcept = 0;
    virtual std::int32_t da_writePartition(void* handle, void* accessor, std::uint32_t partitionId, std::uint8_t flag, const void* data, std::uint64_t byteCount, std::uint32_t* changeCount, qverr::Status* status) const = 0;

    virtual bool has_da_flushPartition() const noexcept = 0;
    virtual std::int32_t da_flushPartition(void* handle, void* accessor, std::uint32_t partitionId, qverr::Status* status) const = 0;

    virtual bool has_da_deletePartition() const noexcept = 0;
    virtual std::int32_t da_deletePartition(void* handle, void* accessor, std::uint32_t partitionId, void* p, qverr::Status* status) const = 0;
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

    bool has_da_open() const noexcept override { return functions_[0] != nullptr; }
    std::int32_t da_open(const char* descriptor, void* context, void** handle, qverr::Status* status) const override {
        return reinterpret_cast<da_open_fn>(functions_[0])(descriptor, context, handle, status);
    }

    bool has_da_close() const noexcept override { return functions_[1] != nullptr; }
    std::int32_t da_close(void* handle) const override {
        return reinterpret_cast<da_close_fn>(functions_[1])(handle);
    }

    bool has_da_getAccessors() const noexcept override { return functions_[2] != nullptr; }
    std::int32_t da_getAccessors(void* handle, void** accessors, std::uint64_t* count, qverr::Status* status) const override {
        return reinterpret_cast<da_getAccessors_fn>(functions_[2])(handle, accessors, count, status);
    }

    bool has_da_getAccessorDescriptor() const noexcept override { return functions_[3] != nullptr; }
    std::int32_t da_getAccessorDescriptor(void* handle, void* accessor, std::int32_t* location, char* buffer, std::uint64_t* size, qverr::Status* status) const override {
        return reinterpret_cast<da_getAccessorDescriptor_fn>(functions_[3])(handle, accessor, location, buffer, size, status);
    }

    bool has_da_getPartitionList() const noexcept override { return functions_[4] != nullptr; }
    std::int32_t da_getPartitionList(void* handle, void* accessor, std::uint32_t* ids, std::uint64_t* count, qverr::Status* status) const override {
        return reinterpret_cast<da_getPartitionList_fn>(functions_[4])(handle, accessor, ids, count, status);
    }

    bool has_da_getPartitionPath() const noexcept override { return functions_[5] != nullptr; }
    std::int32_t da_getPartitionPath(void* handle, void* accessor, std::uint32_t partitionId, char* buffer, std::uint64_t* size, qverr::Status* status) const override {
        return reinterpret_cast<da_getPartitionPath_fn>(functions_[5])(handle, accessor, partitionId, buffer, size, status);
    }

    bool has_da_readPartition() const noexcept override { return functions_[6] != nullptr; }
    std::int32_t da_readPartition(void* handle, void* accessor, std::uint32_t partitionId, void* buffer, std::uint64_t* size, std::uint32_t* changeCount, qverr::Status* status) const override {
        return reinterpret_cast<da_readPartition_fn>(functions_[6])(handle, accessor, partitionId, buffer, size, changeCount, status);
    }

    bool has_da_writePartition() const noexcept override { return functions_[7] != nullptr; }
    std::int32_t da_writePartition(void* handle, void* accessor, std::uint32_t partitionId, std::uint8_t flag, const void* data, std::uint64_t byteCount, std::uint32_t* changeCount, qverr::Status* status) const override {
        return reinterpret_cast<da_writePartition_fn>(functions_[7])(handle, accessor, partitionId, flag, data, byteCount, changeCount, status);
    }

    bool has_da_flushPartition() const noexcept override { return functions_[8] != nullptr; }
    std::int32_t da_flushPartition(void* handle, void* accessor, std::uint32_t partitionId, qverr::Status* status) const override {
        return reinterpret_cast<da_flushPartition_fn>(functions_[8])(handle, accessor, partitionId, status);
    }

    bool has_da_deletePartition() const noexcept override { return functions_[9] != nullptr; }
    std::int32_t da_deletePartition(void* handle, void* accessor, std::uint32_t partitionId, void* p, qverr::Status* status) const override {
        return reinterpret_cast<da_deletePartition_fn>(functions_[9])(handle, accessor, partitionId, p, status);
    }

private:
    void* functions_[kFunctionCount] = {};
};

}  // namespace dataaccesshaldynlib

#endif
