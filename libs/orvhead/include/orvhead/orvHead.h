// The radio-head functions of the platform hardware library "libqv4711hal.so",
// bound at run time by name into a table of function pointers.
//
// The table only holds the addresses: per function an availability test and a
// forwarder that calls the function with the caller's arguments unchanged.
// Calling the forwarder of a function whose availability test is false is
// outside the contract; the session proxies test availability first.
#ifndef ORVHEAD_ORVHEAD_H
#define ORVHEAD_ORVHEAD_H

#include <qvdynlib/FunctionTable.h>
#include <qverr/status.h>

#include <cstddef>
#include <cstdint>

// Every function of the set in binding order, the order of the table's
// slots and of kFunctionNames: X(name, result, (parameters), (arguments)).
// Every function returns a status code (0 success, negative error, positive
// warning); for those reporting through a qverr::Status the result is unused.
#define ORVHEAD_FUNCTIONS(X) \
    X(orvhead_open, std::int32_t, (const char* path, const char* options, void** handle), (path, options, handle)) \
    X(orvhead_close, std::int32_t, (void* handle), (handle)) \
    X(orvhead_registerNotificationCallback, std::int32_t, (void* handle, NotificationCallback callback, void* context), (handle, callback, context))

namespace orvheaddynlib {

// Called by the library on a thread of its own when a radio head is connected
// or disconnected: (registered context, status code, flag).
using NotificationCallback = void (*)(void* context, std::int32_t code, std::uint8_t flag);

QVDYNLIB_FUNCTION_TABLE(ORVHEAD_FUNCTIONS)
static_assert(kFunctionCount == 3, "the set has 3 functions");

class orvHeadInterface {
public:
    virtual ~orvHeadInterface() = default;

    ORVHEAD_FUNCTIONS(QVDYNLIB_DECLARE_FUNCTION)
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

    ORVHEAD_FUNCTIONS(QVDYNLIB_FORWARD_FUNCTION)

private:
    void* functions_[kFunctionCount] = {};
};

}  // namespace orvheaddynlib

#endif
