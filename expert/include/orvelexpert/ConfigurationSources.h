// Where the expert's device configurations live and what they are built
// from.
//
// Every configuration file of the expert sits in or below the main
// directory, sharedstatedir + "/" + "qvtolm/config/qv-orvel", where
// sharedstatedir is the standard directory of that name (relocatable, see
// qvsysq). The functions taking `sharedStateDir` build the same paths under
// another root. The expert never creates these directories: a configuration
// whose directory is missing fails with -52006.
#ifndef ORVELEXPERT_CONFIGURATIONSOURCES_H
#define ORVELEXPERT_CONFIGURATIONSOURCES_H

#include <qverr/status.h>
#include <qvjsonconfig/APALDeviceIterator.h>
#include <qvjsonconfig/AliasFactory.h>
#include <qvjsonconfig/AttributeProviders.h>
#include <qvjsonconfig/Configuration.h>
#include <qvjsonconfig/DeviceIterator.h>
#include <qvjsonconfig/afaWrappers/LockableFile.h>
#include <qvqpxi/DynamicQPXILibrary.h>

#include <string>

namespace OrvelVudEVIExpert {

constexpr char kMainDirectoryName[] = "qvtolm/config/qv-orvel";
constexpr char kProductConfigurationFileName[] = "qvorvel.config";
// The debug-session configuration of the expert's devices.
constexpr char kDebugConfigurationFileName[] = "qv-orvel.config";
constexpr char kSimulatedHeadFileName[] = "qvsimdev_orvelhead.config";
constexpr char kSimulatedSwitchFileName[] = "qvsimdev_orvelRfSwitch.config";

// The device-interface type of the product's driver: its devices are the
// present IF modules.
constexpr char kDriverInterfaceType[] = "drover_qv4711k";
// Numbered aliases of present modules outside every PXI chassis.
constexpr char kAliasBaseName[] = "qv-orvel";
// What a device's association and clock keys hold until a user sets them.
constexpr char kNotSpecified[] = "<Not Specified>";

// sharedstatedir + "/qvtolm/config/qv-orvel". The standard forms throw
// qverr::Exception when the standard directories cannot be had.
std::string mainDirectory();
std::string mainDirectory(const std::string& sharedStateDir);
// The main directory + "/simdev/orvelhead" and "/simdev/orvelrfswitch".
std::string headDirectory();
std::string headDirectory(const std::string& sharedStateDir);
std::string switchDirectory();
std::string switchDirectory(const std::string& sharedStateDir);

// The main directory + "/qvorvel.config".
std::string productConfigurationFile(const std::string& sharedStateDir);
// The main directory + "/qv-orvel.config".
std::string debugConfigurationFile(const std::string& sharedStateDir);
// The head directory + "/qvsimdev_orvelhead.config" and the switch
// directory + "/qvsimdev_orvelRfSwitch.config".
std::string simulatedHeadFile(const std::string& sharedStateDir);
std::string simulatedSwitchFile(const std::string& sharedStateDir);

// The attribute provider of the main device configuration. For every device
// it runs, in this order: serial number, simulated and present flags,
// interface path, debug-session keys, PCI identity and location, the five
// association and clock keys ("associated_lo", "associated_lo2",
// "associated_baseband", "refclk_source", "associated_aux"; stored with
// "<Not Specified>" when missing, never changed afterwards), UUID, alias,
// PXI chassis and slot, device matching token.
class OrvelAttributeProvider final : public qvjsonconfig::CompositeAttributeProvider {
  public:
    // `aliasFactory` and `library` (may be null) are not owned and must
    // outlive the provider.
    OrvelAttributeProvider(const qvjsonconfig::AliasFactoryInterface& aliasFactory,
                           const qvqpxi::QPXILibrary* library);

  private:
    using TextKey = qvjsonconfig::GenericFileBackedAttributeProvider<std::string>;

    qvjsonconfig::SerialNumberAttributeProvider serialNumber_;
    qvjsonconfig::IsSimulatedAndIsPresentAttributeProvider simulatedAndPresent_;
    qvjsonconfig::InterfacePathAttributeProvider interfacePath_;
    qvjsonconfig::DebugSessionAttributeProvider debugSession_;
    qvjsonconfig::PCIAttributeProvider pci_;
    TextKey associatedLo_;
    TextKey associatedLo2_;
    TextKey associatedBaseband_;
    TextKey refclkSource_;
    TextKey associatedAux_;
    qvjsonconfig::UUIDAttributeProvider uuid_;
    qvjsonconfig::AliasAttributeProvider alias_;
    qvjsonconfig::PXIAttributeProvider pxi_;
    qvjsonconfig::DeviceMatchingTokenAttributeProvider matchingToken_;
};

// The bundle a main device configuration is built over: the PXI query
// library (optional), the present devices of the product's driver, the PXI
// alias factory, the product attribute provider, and the product
// configuration file, opened (created when missing) and held open for the
// bundle's life. The expert holds one; items and the simulated-device
// plug-in build short-lived ones that reach the same file through its lock.
class ConfigurationSources {
  public:
    // Under the standard shared-state directory, with the driver's tree
    // "/proc/driver/qv/". Throws qverr::Exception: -52006 when the standard
    // directories cannot be had or the product file cannot be opened or
    // created (its directory must exist). A PXI query library that cannot
    // be loaded is no error: it is recorded in status(), and aliases and
    // PXI locations are then made without it.
    ConfigurationSources();
    // Under `sharedStateDir` instead, and with the driver's tree at
    // `driverRoot` (tests pass a fixture tree).
    explicit ConfigurationSources(const std::string& sharedStateDir,
                                  const std::string& driverRoot = qvapal::tDeviceInterfaceIterator::kDriverRoot);
    // Closes the file, then releases the provider, the alias factory, the
    // iterator factory and the library, in that order.
    ~ConfigurationSources();
    ConfigurationSources(const ConfigurationSources&) = delete;
    ConfigurationSources& operator=(const ConfigurationSources&) = delete;

    // What loading the PXI query library reported.
    const qverr::Status& status() const noexcept { return status_; }
    // The PXI query library, or null when it could not be loaded.
    const qvqpxi::QPXILibrary* pxiLibrary() const noexcept;

    LockableFile& file() noexcept { return file_; }
    // A fresh iterator over the present devices for every load.
    const qvjsonconfig::DeviceIteratorFactoryInterface* iteratorFactory() const noexcept { return &devices_; }
    qvjsonconfig::AttributeProviderInterface& attributeProvider() noexcept { return provider_; }

  private:
    // Declared in construction order; destroyed in the reverse.
    qverr::Status status_;
    qvqpxi::DynamicQPXILibrary library_;
    qvjsonconfig::internal::APALDeviceIteratorFactoryPCI devices_;
    qvjsonconfig::PXIAliasFactory aliasFactory_;
    OrvelAttributeProvider provider_;
    LockableFile file_;
};

}  // namespace OrvelVudEVIExpert

#endif
