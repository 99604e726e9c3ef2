#include <orvelexpert/ConfigurationSources.h>
#include <orvelexpert/SimAccessoryConfiguration.h>

#include <qvsysq/stdpath_util.h>

namespace OrvelVudEVIExpert {

namespace {

// Fills nothing: the entries are written whole by the accessory operations.
class KeepAttributes final : public qvjsonconfig::AttributeProviderInterface {
  public:
    void provide(const qvjsonconfig::DeviceIteratorInterface*, const qvjsonconfig::ConfigurationData&, cJSON*,
                 cJSON*) override {}
};

}  // namespace

std::string simAccessoryConfigPath(const std::string& model, const std::string& sharedStateDir) {
    const std::string simdev = mainDirectory(sharedStateDir) + "/simdev";
    if (model == kSimulatedHeadModel) return simdev + "/orvelhead/qvsimdev_orvelhead.config";
    if (model == kSimulatedSwitchModel) return simdev + "/orvelrfswitch/qvsimdev_orvelRfSwitch.config";
    return std::string();
}

std::string simAccessoryConfigPath(const std::string& model) {
    if (model != kSimulatedHeadModel && model != kSimulatedSwitchModel) return std::string();
    return simAccessoryConfigPath(model, qvsysq::getSharedStateDir());
}

std::unique_ptr<SimAccessoryConfiguration> SimAccessoryConfiguration::open(
    const std::string& model, qvjsonconfig::UpdateableInterface* observer) {
    std::unique_ptr<SimAccessoryConfiguration> view(new SimAccessoryConfiguration());
    view->provider_ = std::make_unique<KeepAttributes>();
    view->file_ = std::make_unique<LockableFile>(simAccessoryConfigPath(model).c_str(), true);
    // No device iterator: these files list no real devices.
    view->configuration_ = std::make_unique<qvjsonconfig::Configuration>(
        *view->file_, static_cast<const qvjsonconfig::DeviceIteratorFactoryInterface*>(nullptr), *view->provider_,
        observer);
    return view;
}

SimAccessoryConfiguration::~SimAccessoryConfiguration() {
    configuration_.reset();
    file_.reset();
    provider_.reset();
}

}  // namespace OrvelVudEVIExpert
