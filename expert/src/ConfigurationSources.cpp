#include <orvelexpert/ConfigurationSources.h>

#include <qvsysq/stdpath_util.h>

namespace OrvelVudEVIExpert {

// Entries keep the attributes their file stores; no attribute is added or
// recomputed while the configuration loads.
class ConfigurationSources::StoredAttributes final : public qvjsonconfig::AttributeProviderInterface {
  public:
    void provide(const qvjsonconfig::DeviceIteratorInterface*, const qvjsonconfig::ConfigurationData&, cJSON*,
                 cJSON*) override {}
};

std::string mainDirectory() { return mainDirectory(qvsysq::getSharedStateDir()); }

std::string mainDirectory(const std::string& sharedStateDir) {
    return sharedStateDir + "/" + kMainDirectoryName;
}

std::string productConfigurationFile(const std::string& sharedStateDir) {
    return mainDirectory(sharedStateDir) + "/" + kProductConfigurationFileName;
}

std::string debugConfigurationFile(const std::string& sharedStateDir) {
    return mainDirectory(sharedStateDir) + "/" + kDebugConfigurationFileName;
}

ConfigurationSources::ConfigurationSources() : ConfigurationSources(qvsysq::getSharedStateDir()) {}

ConfigurationSources::ConfigurationSources(const std::string& sharedStateDir)
    : provider_(std::make_unique<StoredAttributes>()),
      file_(std::make_unique<LockableFile>(productConfigurationFile(sharedStateDir).c_str(), true)) {}

// The file goes first, then the provider.
ConfigurationSources::~ConfigurationSources() {
    file_.reset();
    provider_.reset();
}

qvjsonconfig::AttributeProviderInterface& ConfigurationSources::attributeProvider() noexcept { return *provider_; }

}  // namespace OrvelVudEVIExpert
