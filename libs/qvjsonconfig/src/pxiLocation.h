// Where a present device sits: its PCI location from the device iterator,
// and its PXI chassis and slot from the PXI query library.
#ifndef QVJSONCONFIG_SRC_PXILOCATION_H
#define QVJSONCONFIG_SRC_PXILOCATION_H

#include <qvjsonconfig/DeviceIterator.h>
#include <qvqpxi/Item.h>

#include <cstdint>

namespace qvjsonconfig {
namespace detail {

// The value the configuration opens PXI query sessions with.
constexpr std::uint32_t kPXISessionValue = 1;

struct PXILocation {
    std::int32_t chassis;
    std::int32_t slot;
};

// The PCI address by which the PXI query library knows the device; failures
// of the bus-property reads are thrown.
inline qvqpxi::DeviceAddress pciAddress(const DeviceIteratorInterface& device) {
    qvqpxi::DeviceAddress address;
    device.busProperty("pciBusNumber", address.bus);
    device.busProperty("pciDeviceNumber", address.device);
    device.busProperty("pciFunctionNumber", address.function);
    return address;
}

// The chassis and slot numbers of the device at `address`, read as unsigned
// and taken as signed (an unknown value 0xFFFFFFFF is -1). The library's
// failures are thrown as qverr::Exception.
inline PXILocation queryPXILocation(const qvqpxi::Session& session, const qvqpxi::DeviceAddress& address) {
    const qvqpxi::Device device = session.openDeviceByAddr(address);
    const std::uint32_t chassis = device.getU32Attribute(qvqpxi::kAttributeChassisNumber);
    const std::uint32_t slot = device.getU32Attribute(qvqpxi::kAttributeSlotNumber);
    return {static_cast<std::int32_t>(chassis), static_cast<std::int32_t>(slot)};
}

}  // namespace detail
}  // namespace qvjsonconfig

#endif
