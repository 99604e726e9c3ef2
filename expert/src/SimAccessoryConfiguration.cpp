/*
 * Maps a simulated accessory model to its configuration file under the shared state directory and
 * opens a JSON configuration view over that file.
 */
#include <orvelexpert/SimAccessoryConfiguration.h>

#include <qvsysq/stdpath_util.h>

namespace OrvelVudEVIExpert {

std::string simAccessoryConfigPath(const std::string& model) {
    // The model text must match one of the two simulated models exactly, including case. Any other
    // text gives an empty path.
    if (model != kSimulatedHeadModel && model != kSimulatedSwitchModel) return std::string();
    return simulatedAccessoryFile(model, qvsysq::getSharedStateDir());
}

std::unique_ptr<SimAccessoryConfiguration> SimAccessoryConfiguration::open(
    const std::string& model, qvjsonconfig::UpdateableInterface* observer) {
    std::unique_ptr<SimAccessoryConfiguration> view(new SimAccessoryConfiguration());
    view->file_ = std::make_unique<LockableFile>(simAccessoryConfigPath(model).c_str(), true);
    view->configuration_ =
        std::make_unique<qvjsonconfig::Configuration>(*view->file_, &view->devices_, view->provider_, observer);
    return view;
}

SimAccessoryConfiguration::~SimAccessoryConfiguration() {
    // configuration_ was built on *file_, so it is destroyed first.
    configuration_.reset();
    file_.reset();
}

}  // namespace OrvelVudEVIExpert
