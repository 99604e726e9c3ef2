// A device session through the device functions of the platform hardware
// library, used only to obtain device contexts for data-access (id 32) and
// self-calibration (id 24) sessions.
//
// Error conventions as for every session proxy (<haldynlib/ProxyErrors.h>).
// A session opened with one of its contexts must be destroyed before it.
#ifndef DEVICEHAL_DEVICEHALPROXY_H
#define DEVICEHAL_DEVICEHALPROXY_H

#include <devicehal/DeviceHAL.h>
#include <haldynlib/LibBinding.h>

#include <cstdint>
#include <memory>

namespace devicehal {

// Context ids the callers of this system ask for.
constexpr std::uint32_t kContextCalibrationData = 32;
constexpr std::uint32_t kContextSelfCalibration = 24;

class DeviceHALInterface {
public:
    virtual ~DeviceHALInterface() = default;
    // The device context `contextId`; a warning still returns it.
    virtual void* getContext(std::uint32_t contextId, std::uint8_t flag) = 0;
};

class DeviceHALProxy final : public DeviceHALInterface {
public:
    // Opens a session on `descriptor` with `options` ("none" in this system).
    // Throws -52006 without calling anything when device_open or
    // device_close is missing, and the open's error. `table` must outlive
    // the proxy.
    DeviceHALProxy(const devicehaldynlib::DeviceHALInterface& table, const char* descriptor, const char* options);
    ~DeviceHALProxy() override;
    DeviceHALProxy(const DeviceHALProxy&) = delete;
    DeviceHALProxy& operator=(const DeviceHALProxy&) = delete;

    void* getContext(std::uint32_t contextId, std::uint8_t flag) override;

private:
    const devicehaldynlib::DeviceHALInterface* table_;
    void* handle_ = nullptr;
};

}  // namespace devicehal

namespace OrvelVudEVIExpert {

// A device session on `binding`'s table; the binding must outlive it.
std::unique_ptr<devicehal::DeviceHALProxy> newDeviceHALProxy(
    const haldynlib::LibBinding<devicehaldynlib::DeviceHAL>& binding, const char* descriptor, const char* options);

}  // namespace OrvelVudEVIExpert

#endif
