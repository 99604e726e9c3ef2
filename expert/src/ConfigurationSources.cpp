/*
 * Builds the file-system paths of the expert's configuration, and wires together the objects that
 * read device configuration from them. Every path hangs off one main directory under the shared
 * state directory. Each directory function has a second form that takes that directory from
 * qvsysq::getSharedStateDir(). OrvelAttributeProvider collects the child attribute providers of a
 * device entry. ConfigurationSources constructs the PXI library, device enumeration, alias
 * factory, attribute provider and product configuration file. It passes the library on only when
 * loading it reported no error.
 */
#include <orvelexpert/ConfigurationSources.h>

#include <qvsysq/stdpath_util.h>

namespace OrvelVudEVIExpert {

namespace {

// These names begin with a slash, so they are appended directly. The main directory and file names
// get a "/" inserted before them instead.
constexpr char kSimulatedDirectoryName[] = "/simdev";
constexpr char kHeadDirectoryName[] = "/orvelhead";
constexpr char kSwitchDirectoryName[] = "/orvelrfswitch";

}  // namespace

std::string mainDirectory() { return mainDirectory(qvsysq::getSharedStateDir()); }

// The form taking an explicit directory lets callers and tests point at a directory other than the
// system shared state directory.
std::string mainDirectory(const std::string& sharedStateDir) {
    return sharedStateDir + "/" + kMainDirectoryName;
}

std::string headDirectory() { return headDirectory(qvsysq::getSharedStateDir()); }

std::string headDirectory(const std::string& sharedStateDir) {
    // For a shared state directory "/s", this yields "/s/<main>/simdev/orvelhead". The switch
    // directory differs only in its last part.
    return mainDirectory(sharedStateDir) + kSimulatedDirectoryName + kHeadDirectoryName;
}

std::string switchDirectory() { return switchDirectory(qvsysq::getSharedStateDir()); }

std::string switchDirectory(const std::string& sharedStateDir) {
    return mainDirectory(sharedStateDir) + kSimulatedDirectoryName + kSwitchDirectoryName;
}

std::string productConfigurationFile(const std::string& sharedStateDir) {
    return mainDirectory(sharedStateDir) + "/" + kProductConfigurationFileName;
}

std::string debugConfigurationFile(const std::string& sharedStateDir) {
    return mainDirectory(sharedStateDir) + "/" + kDebugConfigurationFileName;
}

std::string simulatedHeadFile(const std::string& sharedStateDir) {
    return headDirectory(sharedStateDir) + "/" + kSimulatedHeadFileName;
}

std::string simulatedSwitchFile(const std::string& sharedStateDir) {
    return switchDirectory(sharedStateDir) + "/" + kSimulatedSwitchFileName;
}

// ---- OrvelAttributeProvider -----------------------------------------------------

OrvelAttributeProvider::OrvelAttributeProvider(const qvjsonconfig::AliasFactoryInterface& aliasFactory,
                                               const qvqpxi::QPXILibrary* library)
    : associatedLo_("associated_lo", kNotSpecified),
      associatedLo2_("associated_lo2", kNotSpecified),
      associatedBaseband_("associated_baseband", kNotSpecified),
      refclkSource_("refclk_source", kNotSpecified),
      associatedAux_("associated_aux", kNotSpecified),
      alias_(aliasFactory),
      pxi_(library) {
    // The order of the children is the order of the keys in a new entry.
    addProvider(serialNumber_);
    addProvider(simulatedAndPresent_);
    addProvider(interfacePath_);
    addProvider(debugSession_);
    addProvider(pci_);
    addProvider(associatedLo_);
    addProvider(associatedLo2_);
    addProvider(associatedBaseband_);
    addProvider(refclkSource_);
    addProvider(associatedAux_);
    addProvider(uuid_);
    addProvider(alias_);
    addProvider(pxi_);
    addProvider(matchingToken_);
}

// ---- ConfigurationSources -------------------------------------------------------

ConfigurationSources::ConfigurationSources() : ConfigurationSources(qvsysq::getSharedStateDir()) {}

// The default constructor passes only the shared state directory, so it relies on the default
// driverRoot argument.
ConfigurationSources::ConfigurationSources(const std::string& sharedStateDir, const std::string& driverRoot)
    : library_(status_),
      devices_(kDriverInterfaceType, driverRoot.c_str()),
      aliasFactory_(pxiLibrary(), kAliasBaseName),
      provider_(aliasFactory_, pxiLibrary()),
      file_(productConfigurationFile(sharedStateDir).c_str(), true) {}

ConfigurationSources::~ConfigurationSources() = default;

// On a load error the alias factory and attribute provider receive nullptr instead of a library
// that failed to initialise.
const qvqpxi::QPXILibrary* ConfigurationSources::pxiLibrary() const noexcept {
    return status_.isError() ? nullptr : &library_;
}

}  // namespace OrvelVudEVIExpert
