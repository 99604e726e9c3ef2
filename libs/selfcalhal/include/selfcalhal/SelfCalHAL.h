// The self-calibration functions of the platform hardware library "libqv4711hal.so",
// bound at run time by name into a table of function pointers.
//
// The table only holds the addresses: per function an availability test and a
// forwarder that calls the function with the caller's arguments unchanged.
// Calling the forwarder of a function whose availability test is false is
// outside the contract; the session proxies test availability first.
#ifndef SELFCALHAL_SELFCALHAL_H
#define SELFCALHAL_SELFCALHAL_H

#include <qverr/status.h>

#include <cstddef>
#include <cstdint>

namespace selfcalhaldynlib {

// The C signature of every function of the set, in binding order. Every
// function returns a status code (0 success, negative error, positive
// warning); for those reporting through a qverr::Status the result is unused.
using selfcal_open_fn = std::int32_t (*)(const char*, void*, void**);
using selfcal_close_fn = std::int32_t (*)(void*);
using selfcal_intermediateSelfTestDevice_fn = std::int32_t (*)(void*, qverr::Status*);
using selfcal_selfCalibrate_fn = std::int32_t (*)(void*, const char*);
using selfcal_standaloneSelfCalibrate_fn = std::int32_t (*)(void*);
using selfcal_Rcvr_SelfCalibrateRange_fn = std::int32_t (*)(void*, const char*, void*, std::uint32_t, double, double, double, double, double);
using selfcal_Gnrt_SelfCalibrateRange_fn = std::int32_t (*)(void*, const char*, void*, std::uint32_t, double, double, double, double, double);

constexpr std::size_t kFunctionCount = 7;
// The symbol names, in binding order (the order of the table's pointers).
extern const char* const kFunctionNames[kFunctionCount];

class SelfCalHALInterface {
public:
    virtual ~SelfCalHALInterface() = default;

    virtual bool has_selfcal_open() const noexcept = 0;
    virtual std::int32_t selfcal_open(const char* descriptor, void* context, void** handle) const = 0;

    virtual bool has_selfcal_close() const noexcept = 0;
    virtual std::int32_t selfcal_close(void* handle) const = 0;

    virtual bool has_selfcal_intermediateSelfTestDevice() const noexcept = 0;
    virtual std::int32_t selfcal_intermediateSelfTestDevice(void* handle, qverr::Status* result) const = 0;

    virtual bool has_selfcal_selfCalibrate() const noexcept = 0;
    virtual std::int32_t selfcal_selfCalibrate(void* handle, const char* text) const = 0;

    virtual bool has_selfcal_standaloneSelfCalibrate() const noexcept = 0;
    virtual std::int32_t selfcal_standaloneSelfCalibrate(void* handle) const = 0;

    virtual bool has_selfcal_Rcvr_SelfCalibrateRange() const noexcept = 0;
    virtual std::int32_t selfcal_Rcvr_SelfCalibrateRange(void* handle, const char* text, void* p, std::uint32_t flag, double v1, double v2, double v3, double v4, double v5) const = 0;

    virtual bool has_selfcal_Gnrt_SelfCalibrateRange() const noexcept = 0;
    virtual std::int32_t selfcal_Gnrt_SelfCalibrateRange(void* handle, const char* text, void* p, std::uint32_t flag, double v1, double v2, double v3, double v4, double v5) const = 0;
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

    bool has_selfcal_open() const noexcept override { return functions_[0] != nullptr; }
    std::int32_t selfcal_open(const char* descriptor, void* context, void** handle) const override {
        return reinterpret_cast<selfcal_open_fn>(functions_[0])(descriptor, context, handle);
    }

    bool has_selfcal_close() const noexcept override { return functions_[1] != nullptr; }
    std::int32_t selfcal_close(void* handle) const override {
        return reinterpret_cast<selfcal_close_fn>(functions_[1])(handle);
    }

    bool has_selfcal_intermediateSelfTestDevice() const noexcept override { return functions_[2] != nullptr; }
    std::int32_t selfcal_intermediateSelfTestDevice(void* handle, qverr::Status* result) const override {
        return reinterpret_cast<selfcal_intermediateSelfTestDevice_fn>(functions_[2])(handle, result);
    }

    bool has_selfcal_selfCalibrate() const noexcept override { return functions_[3] != nullptr; }
    std::int32_t selfcal_selfCalibrate(void* handle, const char* text) const override {
        return reinterpret_cast<selfcal_selfCalibrate_fn>(functions_[3])(handle, text);
    }

    bool has_selfcal_standaloneSelfCalibrate() const noexcept override { return functions_[4] != nullptr; }
    std::int32_t selfcal_standaloneSelfCalibrate(void* handle) const override {
        return reinterpret_cast<selfcal_standaloneSelfCalibrate_fn>(functions_[4])(handle);
    }

    bool has_selfcal_Rcvr_SelfCalibrateRange() const noexcept override { return functions_[5] != nullptr; }
    std::int32_t selfcal_Rcvr_SelfCalibrateRange(void* handle, const char* text, void* p, std::uint32_t flag, double v1, double v2, double v3, double v4, double v5) const override {
        return reinterpret_cast<selfcal_Rcvr_SelfCalibrateRange_fn>(functions_[5])(handle, text, p, flag, v1, v2, v3, v4, v5);
    }

    bool has_selfcal_Gnrt_SelfCalibrateRange() const noexcept override { return functions_[6] != nullptr; }
    std::int32_t selfcal_Gnrt_SelfCalibrateRange(void* handle, const char* text, void* p, std::uint32_t flag, double v1, double v2, double v3, double v4, double v5) const override {
        return reinterpret_cast<selfcal_Gnrt_SelfCalibrateRange_fn>(functions_[6])(handle, text, p, flag, v1, v2, v3, v4, v5);
    }

private:
    void* functions_[kFunctionCount] = {};
};

}  // namespace selfcalhaldynlib

#endif
