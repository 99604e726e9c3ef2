// The firmware-update back end of the accessory items: none is implemented,
// so the stub answers every operation by doing nothing.
#ifndef ORVELEXPERT_FIRMWAREUPDATE_H
#define ORVELEXPERT_FIRMWAREUPDATE_H

#include <vudevicpp/hresultexception.h>

namespace rffwupdate {

class FwUpdateAPIInterface {
  public:
    virtual ~FwUpdateAPIInterface() = default;
    virtual void reserveDevice() = 0;
    virtual void updateFirmware() = 0;
    virtual void verifyFirmware() = 0;
    virtual void releaseDevice() = 0;
};

}  // namespace rffwupdate

namespace FirmwareUpdate {

class RFFwUpdateProxyStub final : public rffwupdate::FwUpdateAPIInterface {
  public:
    void reserveDevice() override {}
    void updateFirmware() override {}
    void verifyFirmware() override {}
    void releaseDevice() override {}
};

// Raise site of the firmware operations in this unit.
vudevicpp::ErrorLocation location(int line) noexcept;

}  // namespace FirmwareUpdate

#endif
