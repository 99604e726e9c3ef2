/*
 * Fill one device's configuration entry: members in stored are kept in the configuration file, and
 * members in runtime are recomputed. Each provide call gets the device being enumerated, or null
 * for an entry whose device is not present, along with the configuration data. Several stored
 * members are written only when missing, so values from the file survive, while values read from a
 * device are set anew. CompositeAttributeProvider runs its children in the order they were added.
 * The PCI and PXI providers read bus numbers through the device; the PXI one also asks a qvqpxi
 * session, opened once at construction, for chassis and slot.
 */
#include <qvjsonconfig/AttributeProviders.h>
#include <qvjsonlh/cJSONUtils.h>
#include <qvqpxi/Item.h>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <cstdint>
#include <cstring>
#include <exception>

#include "attributeMembers.h"
#include "pxiLocation.h"

namespace qvjsonconfig {

namespace {

using detail::appendMember;
using detail::hasMember;
using detail::setMember;
using qvjsonlh::CppJson;

// These overloads pick the JSON type from the C++ type, so each GenericFileBackedAttributeProvider
// instantiation stores the kind of default it holds.
CppJson jsonValue(const std::string& value) { return CppJson(qvjsonlh::createString(value)); }
CppJson jsonValue(unsigned int value) { return CppJson(qvjsonlh::createUInt32(value)); }
CppJson jsonValue(bool value) { return CppJson(qvjsonlh::createBool(value)); }

std::uint32_t busValue(const DeviceIteratorInterface& device, const char* name) {
    std::uint32_t value = 0;
    device.busProperty(name, value);
    return value;
}

}  // namespace

// ---- CompositeAttributeProvider ------------------------------------------------------------

void CompositeAttributeProvider::provide(const DeviceIteratorInterface* device, const ConfigurationData& data,
                                         cJSON* stored, cJSON* runtime) {
    // Children run in insertion order, so a later child sees the members an earlier one added to
    // stored or runtime.
    for (AttributeProviderInterface* child : children_) child->provide(device, data, stored, runtime);
}

// Only the address is kept; the provider must outlive this composite.
void CompositeAttributeProvider::addProvider(AttributeProviderInterface& provider) {
    children_.push_back(&provider);
}

// ---- GenericFileBackedAttributeProvider ------------------------------------------------------

template <typename T>
void GenericFileBackedAttributeProvider<T>::provide(const DeviceIteratorInterface*, const ConfigurationData&,
                                                    cJSON* stored, cJSON*) {
    // A value already stored under the key, of any type, is kept; only a missing key gets the
    // default.
    if (!hasMember(stored, key_.c_str())) appendMember(stored, key_.c_str(), jsonValue(default_));
}

template class GenericFileBackedAttributeProvider<std::string>;
template class GenericFileBackedAttributeProvider<unsigned int>;
template class GenericFileBackedAttributeProvider<bool>;

// ---- AliasAttributeProvider ------------------------------------------------------------

void AliasAttributeProvider::provide(const DeviceIteratorInterface* device, const ConfigurationData& data,
                                     cJSON* stored, cJSON*) {
    // An entry with no device gets no alias, and an alias already stored is never replaced.
    if (device == nullptr) return;
    qvjsonlh::requireObject(stored);
    if (hasMember(stored, "alias")) return;
    appendMember(stored, "alias", jsonValue(factory_.makeAlias(*device, data)));
}

// ---- DebugSessionAttributeProvider ------------------------------------------------------------

DebugSessionAttributeProvider::DebugSessionAttributeProvider()
    : configuration_("debug_session_configuration", 1u),
      serverIsOutOfProcess_("debug_session_server_is_out_of_process", false) {
    // Both children are members of this object, so their addresses stay valid while it lives; the
    // order added is the order their members are appended to stored.
    addProvider(configuration_);
    addProvider(serverIsOutOfProcess_);
}

// ---- DeviceMatchingTokenAttributeProvider ------------------------------------------------------

void DeviceMatchingTokenAttributeProvider::provide(const DeviceIteratorInterface* device,
                                                   const ConfigurationData&, cJSON*, cJSON* runtime) {
    // Always added to runtime, with an empty string when no device is present.
    appendMember(runtime, "device_matching_token",
                 jsonValue(device != nullptr ? device->deviceName() : std::string()));
}

// ---- UUIDAttributeProvider ------------------------------------------------------------

void UUIDAttributeProvider::provide(const DeviceIteratorInterface*, const ConfigurationData&, cJSON* stored,
                                    cJSON*) {
    qvjsonlh::requireObject(stored);
    if (hasMember(stored, "uuid")) return;
    // A generator per call: it holds the random source open only while it
    // is needed, and calls from several threads share nothing.
    boost::uuids::random_generator generator;
    const boost::uuids::uuid uuid = generator();
    // Stored as the lowercase 36-character UUID form inside braces.
    appendMember(stored, "uuid", jsonValue("{" + boost::uuids::to_string(uuid) + "}"));
}

// ---- InterfacePathAttributeProvider ------------------------------------------------------------

void InterfacePathAttributeProvider::provide(const DeviceIteratorInterface* device, const ConfigurationData&,
                                             cJSON*, cJSON* runtime) {
    appendMember(runtime, "interface_path",
                 jsonValue(device != nullptr ? device->interfacePath() : std::string()));
}

// ---- IsSimulatedAndIsPresentAttributeProvider ------------------------------------------------------

IsSimulatedAndIsPresentAttributeProvider::IsSimulatedAndIsPresentAttributeProvider()
    : GenericFileBackedAttributeProvider<bool>("simulated", false) {}

void IsSimulatedAndIsPresentAttributeProvider::provide(const DeviceIteratorInterface* device,
                                                       const ConfigurationData& data, cJSON* stored,
                                                       cJSON* runtime) {
    GenericFileBackedAttributeProvider<bool>::provide(device, data, stored, runtime);
    // True for an enumerated device; for a missing one only when its stored simulated flag is
    // true, a flag the base call above guarantees exists.
    const bool present = device != nullptr || qvjsonlh::getBool(qvjsonlh::getMember(stored, key().c_str()));
    setMember(runtime, "is_present", jsonValue(present));
}

// ---- SerialNumberAttributeProvider ------------------------------------------------------------

void SerialNumberAttributeProvider::provide(const DeviceIteratorInterface* device, const ConfigurationData&,
                                            cJSON* stored, cJSON*) {
    if (device != nullptr) {
        std::string text;
        device->deviceProperty("serialNumber", text);
        // Cuts the text at its first NUL, so bytes after an earlier terminator do not reach the
        // file.
        text.resize(std::strlen(text.c_str()));
        // A present device always overwrites the stored serial number; a missing one keeps what
        // the file holds, or gets an empty string.
        setMember(stored, "serial_number", jsonValue(text));
    } else if (!hasMember(stored, "serial_number")) {
        appendMember(stored, "serial_number", jsonValue(std::string()));
    }
}

// ---- PCIAttributeProvider ------------------------------------------------------------

void PCIAttributeProvider::provide(const DeviceIteratorInterface* device, const ConfigurationData&,
                                   cJSON* stored, cJSON* runtime) {
    provideIdentity(device, stored);
    provideLocation(device, runtime);
}

void PCIAttributeProvider::provideIdentity(const DeviceIteratorInterface* device, cJSON* stored) {
    const bool hasDeviceId = hasMember(stored, "device_id");
    const bool hasSubsystemId = hasMember(stored, "subsystem_id");
    // When both IDs are stored they are kept, even for a present device; if either is missing,
    // both are read again and overwritten.
    if (hasDeviceId && hasSubsystemId) return;
    if (device == nullptr) {
        // Nothing to read them from: a stored value (a simulated entry
        // written by hand) is kept, only a missing one becomes 0.
        if (!hasDeviceId) setMember(stored, "device_id", jsonValue(0u));
        if (!hasSubsystemId) setMember(stored, "subsystem_id", jsonValue(0u));
        return;
    }
    const std::uint32_t deviceId = busValue(*device, "pciDeviceID");
    const std::uint32_t subsystemId = busValue(*device, "pciSubsystemID");
    setMember(stored, "device_id", jsonValue(deviceId));
    setMember(stored, "subsystem_id", jsonValue(subsystemId));
}

void PCIAttributeProvider::provideLocation(const DeviceIteratorInterface* device, cJSON* runtime) {
    std::uint32_t bus = 0;
    std::uint32_t deviceNumber = 0;
    std::uint32_t function = 0;
    // Defaults for an entry with no device: bus, device and function 0, both widths unknown.
    std::int32_t linkWidth = -1;
    std::int32_t maxLinkWidth = -1;
    if (device != nullptr) {
        bus = busValue(*device, "pciBusNumber");
        deviceNumber = busValue(*device, "pciDeviceNumber");
        function = busValue(*device, "pciFunctionNumber");
        // The driver reports an unknown width as 0xFFFFFFFF: taken as signed
        // it is the -1 an unknown width has everywhere else.
        linkWidth = static_cast<std::int32_t>(busValue(*device, "pcieLinkWidth"));
        maxLinkWidth = static_cast<std::int32_t>(busValue(*device, "pcieMaxLinkWidth"));
    }
    qvjsonlh::requireObject(runtime);
    setMember(runtime, "pci_bus", jsonValue(bus));
    setMember(runtime, "pci_device", jsonValue(deviceNumber));
    setMember(runtime, "pci_function", jsonValue(function));
    // Written as signed 32-bit values so an unknown width is stored as -1.
    setMember(runtime, "pci_link_width", CppJson(qvjsonlh::createInt32(linkWidth)));
    setMember(runtime, "pci_max_link_width", CppJson(qvjsonlh::createInt32(maxLinkWidth)));
}

// ---- PXIAttributeProvider ------------------------------------------------------------

PXIAttributeProvider::PXIAttributeProvider(const qvqpxi::QPXILibrary* library) {
    // With no library there is no session, and provide then gives -1 for every present device.
    if (library == nullptr) return;
    try {
        session_ = std::make_unique<qvqpxi::Session>(detail::kPXISessionValue, *library);
    } catch (const std::exception&) {
        // Without a session every device answers -1.
    }
}

PXIAttributeProvider::~PXIAttributeProvider() = default;

void PXIAttributeProvider::provide(const DeviceIteratorInterface* device, const ConfigurationData& data,
                                   cJSON* stored, cJSON* runtime) {
    PCIAttributeProvider::provide(device, data, stored, runtime);
    detail::PXILocation location{-1, -1};
    // Starting from the stored location lets an entry with no device keep the chassis and slot the
    // file holds; a missing member stays -1.
    if (hasMember(stored, "pxi_chassis_number")) {
        location.chassis = qvjsonlh::getInt32Member(stored, "pxi_chassis_number");
    }
    if (hasMember(stored, "pxi_slot_number"))
        location.slot = qvjsonlh::getInt32Member(stored, "pxi_slot_number");
    if (device != nullptr) {
        // A present device never keeps stored values: it gets the queried location, or -1 for both
        // when there is no session or the query throws.
        location = {-1, -1};
        if (session_ != nullptr) {
            try {
                location = detail::queryPXILocation(*session_, detail::pciAddress(*device));
            } catch (const std::exception&) {
                location = {-1, -1};
            }
        }
    }
    qvjsonlh::requireObject(stored);
    // Both members are rewritten every time, so an absent entry keeps its values and a present one
    // gets the fresh ones.
    setMember(stored, "pxi_chassis_number", CppJson(qvjsonlh::createInt32(location.chassis)));
    setMember(stored, "pxi_slot_number", CppJson(qvjsonlh::createInt32(location.slot)));
}

}  // namespace qvjsonconfig
