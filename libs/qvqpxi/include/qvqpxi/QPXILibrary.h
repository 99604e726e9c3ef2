// The PXI query library: where a PCI device sits in a PXI chassis.
//
// The library is shipped separately and bound at run time; this interface is
// how the rest of the system reaches it, so that the device configuration
// can be built and tested without it. Each operation stands for one C
// function of the library (named like it, without its "qvqpxi_" prefix) and
// passes its arguments through unchanged.
//
// Handles are the library's own opaque values: sessions, chassis, slots,
// devices, trigger bridges and item containers. A caller owns every handle
// an open, duplicate or container call returns and gives it back with
// `close` (items) or `destroyItemContainer` (containers); the wrappers of
// <qvqpxi/Item.h> do that for them.
//
// Failures are reported in the status (negative code: error, positive:
// warning). An implementation whose library lacks the function behind an
// operation reports -52005 (missing library function) in that operation's
// status and returns a null or zero result; the operations without a status
// then do nothing. Callers therefore see a missing function as one more
// failed query and take their fallback.
#ifndef QVQPXI_QPXILIBRARY_H
#define QVQPXI_QPXILIBRARY_H

#include <qvapal/status.h>
#include <qverr/status.h>

#include <cstdint>

namespace qvqpxi {

// Never defined: a handle is only ever compared, passed on or null.
struct OpaqueItem;
using Handle = OpaqueItem*;

// A position inside an item container.
using IteratorValue = std::uint64_t;

// The PCI address by which a device is opened.
struct DeviceAddress {
    std::uint32_t reserved = 0;  // 0 in every use
    std::uint32_t bus = 0;
    std::uint32_t device = 0;
    std::uint32_t function = 0;
};
static_assert(sizeof(DeviceAddress) == 16, "the library reads the address as four 32-bit fields");

// Attributes read with getU32Attribute.
constexpr std::uint32_t kAttributeChassisNumber = 4096;    // 0x1000, of a device
constexpr std::uint32_t kAttributeSlotNumber = 8200;       // 0x2008, of a device
constexpr std::uint32_t kAttributeBusNumber = 12288;       // 0x3000
constexpr std::uint32_t kAttributeDeviceNumber = 12289;    // 0x3001
constexpr std::uint32_t kAttributeFunctionNumber = 12290;  // 0x3002

// Item kinds of openContainingItem.
constexpr std::uint32_t kItemKindChassis = 1;
constexpr std::uint32_t kItemKindSlot = 2;

// Container kinds of getItemContainer.
constexpr std::uint32_t kContainerChassisOfSession = 0;
constexpr std::uint32_t kContainerSlotsOfChassis = 4096;           // 0x1000
constexpr std::uint32_t kContainerTriggerBridgesOfChassis = 4097;  // 0x1001
constexpr std::uint32_t kContainerDevicesOfSlot = 8192;            // 0x2000

// Status code of an operation whose library function is missing.
constexpr std::int32_t kErrorMissingFunction = qvapalerr_invalidParameter;

class QPXILibrary {
  public:
    virtual ~QPXILibrary() = default;

    virtual Handle openPXISession(std::uint32_t value, qverr::Status& status) const = 0;
    virtual Handle openChassisByNumber(Handle session, std::uint32_t chassisNumber,
                                       qverr::Status& status) const = 0;
    virtual Handle openSlotByNumber(Handle chassis, std::uint32_t slotNumber,
                                    qverr::Status& status) const = 0;
    virtual Handle openDeviceByAddr(Handle session, const DeviceAddress* address,
                                    qverr::Status& status) const = 0;
    virtual Handle openContainingItem(Handle item, std::uint32_t itemKind, qverr::Status& status) const = 0;
    virtual std::uint32_t getU32Attribute(Handle item, std::uint32_t attribute,
                                          qverr::Status& status) const = 0;
    // The text stays the library's.
    virtual const char* getStringAttribute(Handle item, std::uint32_t attribute,
                                           qverr::Status& status) const = 0;
    virtual Handle getItemContainer(Handle item, std::uint32_t containerKind,
                                    qverr::Status& status) const = 0;
    virtual Handle duplicateItemContainer(Handle container, qverr::Status& status) const = 0;
    virtual IteratorValue ItemIterator_begin(Handle container, qverr::Status& status) const = 0;
    // Returns the item at *iterator and advances *iterator.
    virtual Handle ItemIterator_nextItem(Handle container, IteratorValue* iterator,
                                         qverr::Status& status) const = 0;
    virtual IteratorValue ItemIterator_end(Handle container, qverr::Status& status) const = 0;
    virtual void destroyItemContainer(Handle container) const = 0;
    virtual Handle duplicate(Handle item, qverr::Status& status) const = 0;
    virtual void close(Handle item) const = 0;
    virtual std::uint32_t waitForSessionInvalidation(Handle session, std::uint32_t value,
                                                     qverr::Status& status) const = 0;
    virtual void cancelWaitForInvalidation(Handle session) const = 0;

  protected:
    QPXILibrary() = default;
    QPXILibrary(const QPXILibrary&) = default;
    QPXILibrary& operator=(const QPXILibrary&) = default;
};

}  // namespace qvqpxi

#endif
