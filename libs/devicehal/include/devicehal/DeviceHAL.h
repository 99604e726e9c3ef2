// The device functions of the platform hardware library "libqv4711hal.so",
// bound at run time by name into a table of function pointers.
//
// The table only holds the addresses: per function an availability test and a
// forwarder that calls the function with the caller's arguments unchanged.
// Calling the forwarder of a function whose availability test is false is
// outside the contract; the session proxies test availability first.
#ifndef DEVICEHAL_DEVICEHAL_H
#define DEVICEHAL_DEVICEHAL_H

#include <qverr/status.h>

#include <cstddef>
#include <cstdint>

namespace devicehaldynlib {

// The C signature of every function of the set, in binding order. Every
// function returns a status code (0 success, negative error, positive
// warning); for those reporting through a qverr::Status the result is unused.
using device_open_fn = std::int32_t (*)(const char*, const char*, void**);
using device_close_fn = std::int32_t (*)(void*);
using device_getContext_fn = std::int32_t (*)(void*, std::uint32_t, std::uint8_t, void**);

constexpr std::size_t kFunctionCount = 3;
// The symbol names, in binding order (the order of the table's pointers).
extern const char* const kFunctionNames[kFunctionCount];

class DeviceHALInterface {
public:
    virtual ~DeviceHALInterface() = default;

    virtual bool has_device_open() const noexcept = 0;
    virtual std::int32_t device_open(const char* descriptor, const char* options, void** handle) const = 0;

    virtual bool has_device_close() const noexcept = 0;
    virtual std::int32_t device_close(void* handle) const = 0;

    virtual bool has_device_getContext() const noexcept = 0;
    virtual std::int32_t device_getContext(void* handle, std::uint32_t contextId, std::uint8_t flag, void** context) const = 0;
};

class DeviceHAL final : public DeviceHALInterface {
public:
    DeviceHAL() noexcept = default;
    ~DeviceHAL() override;
    DeviceHAL(const DeviceHAL&) = delete;
    DeviceHAL& operator=(const DeviceHAL&) = delete;

    // Looks up every name of kFunctionNames in `library`, also after a miss;
    // a missing symbol leaves its function unavailable, and `bindingStatus`
    // keeps the first failure (see haldynlib::bindFunctions).
    void bind(void* library, qverr::Status& bindingStatus) noexcept;

    bool has_device_open() const noexcept override { return functions_[0] != nullptr; }
    std::int32_t device_open(const char* descriptor, const char* options, void** handle) const override {
        return reinterpret_cast<device_open_fn>(functions_[0])(descriptor, options, handle);
    }

    bool has_device_close() const noexcept override { return functions_[1] != nullptr; }
    std::int32_t device_close(void* handle) const override {
        return reinterpret_cast<device_close_fn>(functions_[1])(handle);
    }

    bool has_device_getContext() const noexcept override { return functions_[2] != nullptr; }
    std::int32_t device_getContext(void* handle, std::uint32_t contextId, std::uint8_t flag, void** context) const override {
        return reinterpret_cast<device_getContext_fn>(functions_[2])(handle, contextId, flag, context);
    }

private:
    void* functions_[kFunctionCount] = {};
};

}  // namespace devicehaldynlib

#endif
