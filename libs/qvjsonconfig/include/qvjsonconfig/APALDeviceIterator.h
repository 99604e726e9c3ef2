// Present devices of the driver's device-interface tree, and the device
// token under which the configuration stores each of them.
//
// The PCI iterator walks the interfaces of one interface type over every
// device of the driver's tree ("/proc/driver/qv/" unless another root is
// given) and reads the bus and device properties of the device it is on.
// Every failure of the tree is thrown as qverr::Exception:
//   -52003  the search of the tree failed (not for want of a match)
//   -52005  an interface type name that would widen the search
//   -52006  a property or the interface path cannot be opened
//   -52019  a value property over 4 bytes, an interface path over 255 bytes
//   -52024  a read error
//   -52000  memory exhausted while building a text
//
// Device token of a PCI device, from its bus properties:
//   "PCI:VEN_%04X" pciVendorID, "&DEV_%04X" pciDeviceID,
//   "&SUBSYS_%04X%04X" pciSubsystemVendorID and pciSubsystemID,
//   "&REV_%02X/" pciRevision, then the text of pciSlotPath without its last
//   byte (its terminator), exactly as the driver gives it; for example
//   "PCI:VEN_7F3A&DEV_3D91&SUBSYS_7F3A4E04&REV_01/S".
#ifndef QVJSONCONFIG_APALDEVICEITERATOR_H
#define QVJSONCONFIG_APALDEVICEITERATOR_H

#include <qvapal/deviceInterface.h>
#include <qvjsonconfig/DeviceIterator.h>

#include <boost/noncopyable.hpp>
#include <cstdint>
#include <memory>
#include <string>

namespace qvjsonconfig {
namespace internal {

// Token of the PCI device the enumeration is on; throws qverr::Exception
// when an identifier property is missing or over 4 bytes, or the slot path
// is missing. No partial token is ever returned.
struct APALPersistentTokenPCI {
    static std::string token(const qvapal::tDeviceInterfaceIterator& devices);
};

// An iterator over the present devices of one interface type whose token
// is built by `TokenPolicy`. Positioned on the first device when built;
// forward only. Belongs to one thread.
template <typename TokenPolicy>
class APALDeviceIteratorWithBusToken : public DeviceIteratorInterface, private boost::noncopyable {
  public:
    // Searches the tree under `root` for interfaces of `interfaceType`; no
    // present device is no error (the iterator is then at its end at once).
    explicit APALDeviceIteratorWithBusToken(const char* interfaceType,
                                            const char* root = qvapal::tDeviceInterfaceIterator::kDriverRoot);
    ~APALDeviceIteratorWithBusToken() override;

    // Text properties come back without their last byte (the driver's
    // terminator); an empty property gives the empty text. Value properties
    // of 1 to 4 bytes are read as little-endian numbers.
    void busProperty(const char* name, std::string& value) const override;
    void busProperty(const char* name, std::uint32_t& value) const override;
    void deviceProperty(const char* name, std::string& value) const override;
    void deviceProperty(const char* name, std::uint32_t& value) const override;

    std::string interfacePath() const override;
    std::string token() const override;
    // The device's directory name in the driver's tree.
    std::string deviceName() const override;

    DeviceIteratorInterface& next() override;
    bool atEnd() const override;

  private:
    std::unique_ptr<qvapal::tDeviceInterfaceIterator> devices_;
};

using APALDeviceIteratorPCI = APALDeviceIteratorWithBusToken<APALPersistentTokenPCI>;
extern template class APALDeviceIteratorWithBusToken<APALPersistentTokenPCI>;

// Makes a fresh iterator (a new search of the tree) for every load.
// Immutable once built; may create iterators from any thread.
template <typename Iterator>
class APALDeviceIteratorFactoryForBus : public DeviceIteratorFactoryInterface, private boost::noncopyable {
  public:
    explicit APALDeviceIteratorFactoryForBus(const char* interfaceType,
                                             const char* root = qvapal::tDeviceInterfaceIterator::kDriverRoot)
        : interfaceType_(interfaceType != nullptr ? interfaceType : ""),
          root_(root != nullptr ? root : qvapal::tDeviceInterfaceIterator::kDriverRoot) {}

    // A new iterator owned by the caller; the search's failure is thrown.
    DeviceIteratorInterface* createIterator() const override;

  private:
    std::string interfaceType_;
    std::string root_;
};

using APALDeviceIteratorFactoryPCI = APALDeviceIteratorFactoryForBus<APALDeviceIteratorPCI>;
extern template class APALDeviceIteratorFactoryForBus<APALDeviceIteratorPCI>;

}  // namespace internal
}  // namespace qvjsonconfig

#endif
