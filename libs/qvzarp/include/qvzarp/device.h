// One device of a host's device list.
#ifndef QVZARP_DEVICE_H
#define QVZARP_DEVICE_H

#include <qvapal/status.h>
#include <qvzarp/fpgasession.h>

#include <cstdint>

namespace qvzarp {

// Called by virtual slot: the declaration order is the contract (12 slots,
// the destructor pair at 10 and 11). A device belongs to its list and is
// never destroyed by the host.
class IDevice {
  public:
    /* 0 */ virtual std::int32_t getInterfaceVersion() = 0;
    // Texts stay valid while the device exists (the alias until it is
    // replaced).
    /* 1 */ virtual const char* getName() = 0;
    /* 2 */ virtual std::int32_t getId() = 0;
    // The host's own number for the device; -1 until the host sets one.
    /* 3 */ virtual void setDeviceNumber(std::int32_t number) = 0;
    /* 4 */ virtual std::int32_t getDeviceNumber() = 0;
    /* 5 */ virtual std::int32_t isSimulated() = 0;
    /* 6 */ virtual const char* getAlias() = 0;
    /* 7 */ virtual const char* getDisplayAlias() = 0;
    /* 8 */ virtual void setAlias(const char* alias, std::uint32_t options, void* reserved,
                                  nQVAPALS100::tStatus& status) = 0;
    // A new session of `kind`, owned by the caller; null on failure.
    /* 9 */ virtual IFpgaSession180* openSession(std::uint32_t kind, nQVAPALS100::tStatus& status) = 0;
    /* 10, 11 */ virtual ~IDevice() = default;
};

}  // namespace qvzarp

#endif
