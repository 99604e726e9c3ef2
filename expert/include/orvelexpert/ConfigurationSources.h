// Where the main device configuration lives and what it is built from.
//
// Every configuration file of the expert sits in the main directory,
// sharedstatedir + "/" + "qvtolm/config/qv-orvel", where sharedstatedir is
// the standard directory of that name (relocatable, see qvsysq). The
// functions taking `sharedStateDir` build the same paths under another root.
#ifndef ORVELEXPERT_CONFIGURATIONSOURCES_H
#define ORVELEXPERT_CONFIGURATIONSOURCES_H

#include <qvjsonconfig/Configuration.h>
#include <qvjsonconfig/DeviceIterator.h>
#include <qvjsonconfig/afaWrappers/LockableFile.h>

#include <memory>
#include <string>

namespace OrvelVudEVIExpert {

constexpr char kMainDirectoryName[] = "qvtolm/config/qv-orvel";
constexpr char kProductConfigurationFileName[] = "qvorvel.config";
// The debug-session configuration of the expert's devices.
constexpr char kDebugConfigurationFileName[] = "qv-orvel.config";

// sharedstatedir + "/qvtolm/config/qv-orvel". The standard form throws
// qverr::Exception when the standard directories cannot be had.
std::string mainDirectory();
std::string mainDirectory(const std::string& sharedStateDir);

// The main directory + "/qvorvel.config".
std::string productConfigurationFile(const std::string& sharedStateDir);
// The main directory + "/qv-orvel.config".
std::string debugConfigurationFile(const std::string& sharedStateDir);

// The bundle a main device configuration is built over: the product
// configuration file, opened (created when missing) and held open for the
// bundle's life, the source of the devices present now, and the attribute
// provider that fills every entry while the configuration loads.
class ConfigurationSources {
  public:
    // Under the standard shared-state directory. Throws qverr::Exception:
    // -52006 when the standard directories cannot be had or the product
    // file cannot be opened or created (its directory must exist).
    ConfigurationSources();
    // Under `sharedStateDir` instead.
    explicit ConfigurationSources(const std::string& sharedStateDir);
    ~ConfigurationSources();
    ConfigurationSources(const ConfigurationSources&) = delete;
    ConfigurationSources& operator=(const ConfigurationSources&) = delete;

    LockableFile& file() noexcept { return *file_; }
    // Null while no device source is bound: the configuration then holds
    // only what its file holds.
    const qvjsonconfig::DeviceIteratorFactoryInterface* iteratorFactory() const noexcept { return nullptr; }
    qvjsonconfig::AttributeProviderInterface& attributeProvider() noexcept;

  private:
    class StoredAttributes;

    std::unique_ptr<StoredAttributes> provider_;
    std::unique_ptr<LockableFile> file_;
};

}  // namespace OrvelVudEVIExpert

#endif
