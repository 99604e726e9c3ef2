// Attribute providers: what fills a device's attributes while a
// configuration loads.
//
// A configuration calls its provider once per device and load: first with no
// device for every device its file lists, then with the device for every
// device present on the bus. Each provider below looks after a few keys; a
// composite runs its children in the order they were added, and that order
// is the order in which new members appear in a new entry.
//
// Stored attributes (kind 1) persist in the file; runtime attributes
// (kind 0) are rebuilt at every load. Keys are matched ignoring ASCII case.
// "Set" below means: replace the value of the member in place when the key
// exists (in any letter case; the member then carries the key as spelled
// here), otherwise append it; "append" adds a member at the end.
//
// Providers keep no state between calls apart from the PXI provider's
// session, and do not catch: wrong member types (-52004), missing members
// (-52006), numbers out of range, allocation failures, failures of the
// device's property reads and of the alias factory end the load. Only
// failures of the PXI query library are caught; they give -1 locations.
#ifndef QVJSONCONFIG_ATTRIBUTEPROVIDERS_H
#define QVJSONCONFIG_ATTRIBUTEPROVIDERS_H

#include <cjson/cJSON.h>
#include <qvjsonconfig/AliasFactory.h>
#include <qvjsonconfig/Configuration.h>
#include <qvjsonconfig/ConfigurationData.h>
#include <qvjsonconfig/DeviceIterator.h>
#include <qvqpxi/QPXILibrary.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qvqpxi {
class Session;
}

namespace qvjsonconfig {

class CompositeAttributeProviderInterface : public AttributeProviderInterface {
  public:
    // Appends a child; the child is not owned and must outlive the composite.
    virtual void addProvider(AttributeProviderInterface& provider) = 0;
};

// Runs its children in the order they were added.
class CompositeAttributeProvider : public CompositeAttributeProviderInterface {
  public:
    CompositeAttributeProvider() = default;
    CompositeAttributeProvider(const CompositeAttributeProvider&) = delete;
    CompositeAttributeProvider& operator=(const CompositeAttributeProvider&) = delete;

    void provide(const DeviceIteratorInterface* device, const ConfigurationData& data, cJSON* stored,
                 cJSON* runtime) override;
    void addProvider(AttributeProviderInterface& provider) override;

  private:
    std::vector<AttributeProviderInterface*> children_;
};

// Appends stored `key` = default when the key is missing; a stored value is
// never changed. T is std::string, unsigned int or bool (written as a
// string, a number or true/false).
template <typename T>
class GenericFileBackedAttributeProvider : public AttributeProviderInterface {
  public:
    GenericFileBackedAttributeProvider(std::string key, T defaultValue)
        : key_(std::move(key)), default_(std::move(defaultValue)) {}
    GenericFileBackedAttributeProvider(const GenericFileBackedAttributeProvider&) = delete;
    GenericFileBackedAttributeProvider& operator=(const GenericFileBackedAttributeProvider&) = delete;

    void provide(const DeviceIteratorInterface* device, const ConfigurationData& data, cJSON* stored,
                 cJSON* runtime) override;

    const std::string& key() const noexcept { return key_; }

  private:
    std::string key_;
    T default_;
};

extern template class GenericFileBackedAttributeProvider<std::string>;
extern template class GenericFileBackedAttributeProvider<unsigned int>;
extern template class GenericFileBackedAttributeProvider<bool>;

// Stored "alias" from the alias factory, for a present device that has none.
// Devices that are not present never receive an alias here.
class AliasAttributeProvider : public AttributeProviderInterface {
  public:
    // The factory is not owned and must outlive the provider.
    explicit AliasAttributeProvider(const AliasFactoryInterface& factory) noexcept : factory_(factory) {}
    AliasAttributeProvider(const AliasAttributeProvider&) = delete;
    AliasAttributeProvider& operator=(const AliasAttributeProvider&) = delete;

    void provide(const DeviceIteratorInterface* device, const ConfigurationData& data, cJSON* stored,
                 cJSON* runtime) override;

  private:
    const AliasFactoryInterface& factory_;
};

// Stored "debug_session_configuration" (default 1) and
// "debug_session_server_is_out_of_process" (default false), each only when
// missing.
class DebugSessionAttributeProvider : public CompositeAttributeProvider {
  public:
    DebugSessionAttributeProvider();

  private:
    GenericFileBackedAttributeProvider<unsigned int> configuration_;
    GenericFileBackedAttributeProvider<bool> serverIsOutOfProcess_;
};

// Runtime "device_matching_token": the driver's name of the device, or the
// empty text without one.
class DeviceMatchingTokenAttributeProvider : public AttributeProviderInterface {
  public:
    DeviceMatchingTokenAttributeProvider() = default;
    DeviceMatchingTokenAttributeProvider(const DeviceMatchingTokenAttributeProvider&) = delete;
    DeviceMatchingTokenAttributeProvider& operator=(const DeviceMatchingTokenAttributeProvider&) = delete;

    void provide(const DeviceIteratorInterface* device, const ConfigurationData& data, cJSON* stored,
                 cJSON* runtime) override;
};

// Stored "uuid" when missing: a random (version 4) UUID from the operating
// system's random source, written in lower case and braces,
// "{xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx}". A stored "uuid" is never changed.
class UUIDAttributeProvider : public AttributeProviderInterface {
  public:
    void provide(const DeviceIteratorInterface* device, const ConfigurationData& data, cJSON* stored,
                 cJSON* runtime) override;
};

// Runtime "interface_path": the device's interface path, or the empty text.
class InterfacePathAttributeProvider : public AttributeProviderInterface {
  public:
    InterfacePathAttributeProvider() = default;
    InterfacePathAttributeProvider(const InterfacePathAttributeProvider&) = delete;
    InterfacePathAttributeProvider& operator=(const InterfacePathAttributeProvider&) = delete;

    void provide(const DeviceIteratorInterface* device, const ConfigurationData& data, cJSON* stored,
                 cJSON* runtime) override;
};

// Stored "simulated" (default false) when missing, and runtime "is_present":
// true for a present device, else the stored "simulated", so that a
// simulated device always counts as present.
class IsSimulatedAndIsPresentAttributeProvider : public GenericFileBackedAttributeProvider<bool> {
  public:
    IsSimulatedAndIsPresentAttributeProvider();

    void provide(const DeviceIteratorInterface* device, const ConfigurationData& data, cJSON* stored,
                 cJSON* runtime) override;
};

// Stored "serial_number": set from the device property "serialNumber" at
// every load of a present device; the empty text when missing otherwise.
class SerialNumberAttributeProvider : public AttributeProviderInterface {
  public:
    SerialNumberAttributeProvider() = default;
    SerialNumberAttributeProvider(const SerialNumberAttributeProvider&) = delete;
    SerialNumberAttributeProvider& operator=(const SerialNumberAttributeProvider&) = delete;

    void provide(const DeviceIteratorInterface* device, const ConfigurationData& data, cJSON* stored,
                 cJSON* runtime) override;
};

// The device's PCI identity and location.
//   identity (stored): "device_id", "subsystem_id" from the bus properties
//     "pciDeviceID", "pciSubsystemID", both set once, when either is
//     missing; without a device a stored one is kept and only a missing one
//     is set, to 0;
//   location (runtime): "pci_bus", "pci_device", "pci_function" (0 without a
//     device), "pci_link_width", "pci_max_link_width" (-1 without a device;
//     the driver's 32 bits taken as a signed number, so that its unknown
//     value 0xFFFFFFFF is -1).
class PCIAttributeProvider : public AttributeProviderInterface {
  public:
    PCIAttributeProvider() = default;
    PCIAttributeProvider(const PCIAttributeProvider&) = delete;
    PCIAttributeProvider& operator=(const PCIAttributeProvider&) = delete;

    // provideIdentity, then provideLocation.
    void provide(const DeviceIteratorInterface* device, const ConfigurationData& data, cJSON* stored,
                 cJSON* runtime) override;
    virtual void provideIdentity(const DeviceIteratorInterface* device, cJSON* stored);
    virtual void provideLocation(const DeviceIteratorInterface* device, cJSON* runtime);
};

// The PCI attributes, then stored "pxi_chassis_number" and
// "pxi_slot_number": for a present device its PXI location (-1 when the PXI
// query library is absent or does not know the device), replacing what was
// stored; for an absent device the stored values (-1 when missing).
class PXIAttributeProvider : public PCIAttributeProvider {
  public:
    // `library` (not owned, may be null) must outlive the provider. The
    // provider keeps one PXI query session for its life; when the session
    // cannot be opened, it answers -1 for every device.
    explicit PXIAttributeProvider(const qvqpxi::QPXILibrary* library);
    ~PXIAttributeProvider() override;

    void provide(const DeviceIteratorInterface* device, const ConfigurationData& data, cJSON* stored,
                 cJSON* runtime) override;

  private:
    std::unique_ptr<qvqpxi::Session> session_;
};

}  // namespace qvjsonconfig

#endif
