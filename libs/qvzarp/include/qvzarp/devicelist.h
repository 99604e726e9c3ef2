// The device list a plug-in hands to the FPGA-driver host.
#ifndef QVZARP_DEVICELIST_H
#define QVZARP_DEVICELIST_H

#include <qvapal/status.h>
#include <qvzarp/changecallback.h>
#include <qvzarp/device.h>

#include <cstddef>
#include <cstdint>

namespace qvzarp {

// Called by virtual slot: the declaration order is the contract (10 slots,
// the destructor pair at 8 and 9). The host owns the list and ends it with
// `release`.
class IDeviceList {
  public:
    /* 0 */ virtual std::int32_t getInterfaceVersion() = 0;
    // Whether the devices may have changed since the last refresh.
    /* 1 */ virtual bool hasChanged() = 0;
    // Rebuilds the devices; every device pointer handed out before is invalid
    // afterwards.
    /* 2 */ virtual void refresh(nQVAPALS100::tStatus& status) = 0;
    /* 3 */ virtual std::size_t getCount() = 0;
    // Null when `index` is not below the count.
    /* 4 */ virtual IDevice* getDevice(std::uint32_t index) = 0;
    /* 5 */ virtual void release() = 0;
    // The listener must stay alive until it is unregistered; a listener
    // registered n times must be unregistered n times.
    /* 6 */ virtual void registerCallback(IChangeCallback* listener, nQVAPALS100::tStatus& status) = 0;
    /* 7 */ virtual void unregisterCallback(IChangeCallback* listener) = 0;
    /* 8, 9 */ virtual ~IDeviceList() = default;
};

}  // namespace qvzarp

#endif
