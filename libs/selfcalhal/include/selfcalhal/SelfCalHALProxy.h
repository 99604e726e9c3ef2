// A self-calibration session opened with a device context (id 24 of a
// devicehal::DeviceHALProxy, which must outlive it): the intermediate self
// test and the self-calibrations of a device.
//
// Error conventions as for every session proxy (<haldynlib/ProxyErrors.h>).
#ifndef SELFCALHAL_SELFCALHALPROXY_H
#define SELFCALHAL_SELFCALHALPROXY_H

#include <haldynlib/LibBinding.h>
#include <selfcalhal/SelfCalHAL.h>

#include <qverr/status.h>

#include <cstdint>
#include <string>

namespace selfcalhal {

class SelfCalHALInterface {
public:
    virtual ~SelfCalHALInterface() = default;
    // The library fills `result` with the test outcome; the caller judges it.
    virtual void intermediateSelfTestDevice(qverr::Status* result) = 0;
    virtual void selfCalibrate(const std::string& text) = 0;
    virtual void standaloneSelfCalibrate() = 0;
    virtual void Rcvr_SelfCalibrateRange(const std::string& text, void* p, std::uint8_t flag, double v1, double v2,
                                         double v3, double v4, double v5) = 0;
    virtual void Gnrt_SelfCalibrateRange(const std::string& text, void* p, std::uint8_t flag, double v1, double v2,
                                         double v3, double v4, double v5) = 0;
};

class SelfCalHALProxy final : public SelfCalHALInterface {
public:
    // Opens a session on `descriptor` with `context`. Throws -52006 without
    // calling anything when selfcal_open or selfcal_close is missing, and
    // the open's error. `table` must outlive the proxy.
    SelfCalHALProxy(const selfcalhaldynlib::SelfCalHALInterface& table, const char* descriptor, void* context);
    ~SelfCalHALProxy() override;
    SelfCalHALProxy(const SelfCalHALProxy&) = delete;
    SelfCalHALProxy& operator=(const SelfCalHALProxy&) = delete;

    void intermediateSelfTestDevice(qverr::Status* result) override;
    void selfCalibrate(const std::string& text) override;
    void standaloneSelfCalibrate() override;
    void Rcvr_SelfCalibrateRange(const std::string& text, void* p, std::uint8_t flag, double v1, double v2, double v3,
                                 double v4, double v5) override;
    void Gnrt_SelfCalibrateRange(const std::string& text, void* p, std::uint8_t flag, double v1, double v2, double v3,
                                 double v4, double v5) override;

private:
    const selfcalhaldynlib::SelfCalHALInterface* table_;
    void* handle_ = nullptr;
};

}  // namespace selfcalhal

#endif
