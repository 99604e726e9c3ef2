// The radio-head functions of the platform hardware library "libqv4711hal.so",
// bound at run time by name into a table of function pointers.
//
// The table only holds the addresses: per function an availability test and a
// forwarder that calls the function with the caller's arguments unchanged.
// Calling the forwarder of a function whose availability test is false is
// outside the contract; the session proxies test availability first.
#ifndef ORVHEAD_ORVHEAD_H
#define ORVHEAD_ORVHEAD_H

#include <qverr/status.h>

#include <cstddef>
#include <cstdint>

namespace orvheaddynlib {

// Called by the library on a thread of its own when a radio head is connected
// or disconnected: (registered context, status code, flag).
using NotificationCallback = void (*)(void* context, std::int32_t code, std::uint8_t flag);

// The C signature of every function of the set, in binding order. Every
// function returns a status code (0 success, negative error, positive
// warning); for those reporting through a qverr::Status the result is unused.
using orvhead_open_fn = std::int32_t (*)(const char*, const char*, void**);
using orvhead_close_fn = std::int32_t (*)(void*);
using orvhead_registerNotificationCallback_fn = std::int32_t (*)(void*, NotificationCallback, void*);

constexpr std::size_t kFunctionCount = 3;
// The symbol names, in binding order (the order of the table's pointers).
extern const char* const kFunctionNames[kFunctionCount];

class orvHeadInterface {
public:
    virtual ~orvHeadInterface() = default;

    virtual bool has_orvhead_open() const noexcept = 0;
    virtual std::int32_t orvhead_open(const char* path, const char* options, void** handle) const = 0;

    virtual bool has_orvhead_close() const noexcept = 0;
    virtual std::int32_t orvhead_close(void* handle) const = 0;

    virtual bool has_orvhead_registerNotificationCallback() const noexcept = 0;
    virtual std::int32_t orvhead_registerNotificationCallback(void* handle, NotificationCallback callback, void* context) const = 0;
};

class orvHead final : public orvHeadInterface {
public:
    orvHead() noexcept = default;
    ~orvHead() override;
    orvHead(const orvHead&) = delete;
    orvHead& operator=(const orvHead&) = delete;

    // Looks up every name of kFunctionNames in `library`, also after a miss;
    // a missing symbol leaves its function unavailable, and `bindingStatus`
    // keeps the first failure (see haldynlib::bindFunctions).
    void bind(void* library, qverr::Status& bindingStatus) noexcept;

    bool has_orvhead_open() const noexcept override { return functions_[0] != nullptr; }
    std::int32_t orvhead_open(const char* path, const char* options, void** handle) const override {
        return reinterpret_cast<orvhead_open_fn>(functions_[0])(path, options, handle);
    }

    bool has_orvhead_close() const noexcept override { return functions_[1] != nullptr; }
    std::int32_t orvhead_close(void* handle) const override {
        return reinterpret_cast<orvhead_close_fn>(functions_[1])(handle);
    }

    bool has_orvhead_registerNotificationCallback() const noexcept override { return functions_[2] != nullptr; }
    std::int32_t orvhead_registerNotificationCallback(void* handle, NotificationCallback callback, void* context) const override {
        return reinterpret_cast<orvhead_registerNotificationCallback_fn>(functions_[2])(handle, callback, context);
    }

private:
    void* functions_[kFunctionCount] = {};
};

}  // namespace orvheaddynlib

#endif
