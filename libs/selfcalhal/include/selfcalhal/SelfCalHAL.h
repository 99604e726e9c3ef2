// The self-calibration functions of the platform hardware library "libqv4711hal.so",
// bound at run time by name into a table of function pointers.
//
// The table only holds the addresses: per function an availability test and a
// forwarder that calls the function with the caller's arguments unchanged.
// Calling the forwarder of a function whose availability test is false is
// outside the contract; the session proxies test availability first.
#ifndef SELFCALHAL_SELFCALHAL_H
#define SELFCALHAL_SELFCALHAL_H

#include <qvdynlib/FunctionTable.h>
#include <qverr/status.h>

#include <cstddef>
#include <cstdint>

// Every function of the set in binding order, the order of the table's
// slots and of kFunctionNames: X(name, result, (parameters), (arguments)).
// Every function returns a status code (0 success, negative error, positive
// warning); for those reporting through a qverr::Status the result is unused.
#define SELFCALHAL_FUNCTIONS(X) \
    X(selfcal_open, std::int32_t, (const char* descriptor, void* context, void** handle), (descriptor, context, handle)) \
    X(selfcal_close, std::int32_t, (void* handle), (handle)) \
    X(selfcal_intermediateSelfTestDevice, std::int32_t, (void* handle, qverr::Status* result), (handle, result)) \
    X(selfcal_selfCalibrate, std::int32_t, (void* handle, const char* text), (handle, text)) \
    X(selfcal_standaloneSelfCalibrate, std::int32_t, (void* handle), (handle)) \
    X(selfcal_Rcvr_SelfCalibrateRange, std::int32_t, (void* handle, const char* text, void* p, std::uint32_t flag, double v1, double v2, double v3, double v4, double v5), (handle, text, p, flag, v1, v2, v3, v4, v5)) \
    X(selfcal_Gnrt_SelfCalibrateRange, std::int32_t, (void* handle, const char* text, void* p, std::uint32_t flag, double v1, double v2, double v3, double v4, double v5), (handle, text, p, flag, v1, v2, v3, v4, v5))

namespace selfcalhaldynlib {

QVDYNLIB_FUNCTION_TABLE(SELFCALHAL_FUNCTIONS)
static_assert(kFunctionCount == 7, "the set has 7 functions");

class SelfCalHALInterface {
public:
    virtual ~SelfCalHALInterface() = default;

    SELFCALHAL_FUNCTIONS(QVDYNLIB_DECLARE_FUNCTION)
};

class SelfCalHAL final : public SelfCalHALInterface {
public:
    SelfCalHAL() noexcept = default;
    ~SelfCalHAL() override;
    SelfCalHAL(const SelfCalHAL&) = delete;
    SelfCalHAL& operator=(const SelfCalHAL&) = delete;

    // Looks up every name of kFunctionNames in `library`, also after a miss;
    // a missing symbol leaves its function unavailable, and `bindingStatus`
    // keeps the first failure (see haldynlib::bindFunctions).
    void bind(void* library, qverr::Status& bindingStatus) noexcept;

    SELFCALHAL_FUNCTIONS(QVDYNLIB_FORWARD_FUNCTION)

private:
    void* functions_[kFunctionCount] = {};
};

}  // namespace selfcalhaldynlib

#endif
