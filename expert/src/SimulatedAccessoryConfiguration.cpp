/*
 * Finds the configuration file of a simulated accessory model under a shared-state directory and
 * opens a configuration over it. simulatedAccessoryFile knows two models, head and switch, and
 * returns an empty path for any other model. The constructor turns that empty path into an
 * invalid-parameter exception, so no file object is made for an unknown model. The configuration
 * then reads through file_, which is opened on path_, and is given devices_ and provider_.
 */
#include <orvelexpert/SimulatedAccessoryConfiguration.h>

#include <orvelexpert/ConfigurationSources.h>
#include <qverr/exception.h>
#include <qvapal/status.h>
#include <qvsysq/stdpath_util.h>

namespace OrvelVudEVIExpert {

namespace {

// Unit name recorded in the error location of a refused model.
constexpr char kUnit[] = "source/qvOrvelVudEVIExpert/SimulatedAccessoryConfiguration";

// The file of a model; an unknown model is refused before any file is
// touched.
std::string accessoryFileOf(const std::string& model, const std::string& sharedStateDir) {
    std::string path = simulatedAccessoryFile(model, sharedStateDir);
    if (path.empty()) {
        static const qverr::SourceLocation site = {kUnit, __LINE__, qvapal::kComponentName,
                                                   "qvapalerr_invalidParameter"};
        qverr::Exception error;
        error.status().setCodeAt(qvapalerr_invalidParameter, site);
        throw error;
    }
    return path;
}

}  // namespace

// The model must match exactly; any other text, including an empty one, gives an empty path.
std::string simulatedAccessoryFile(const std::string& model, const std::string& sharedStateDir) {
    if (model == kSimulatedHeadModel) return simulatedHeadFile(sharedStateDir);
    if (model == kSimulatedSwitchModel) return simulatedSwitchFile(sharedStateDir);
    return {};
}

// Each attribute gets its default: an empty alias, subsystem id 0 and an empty parent item name.
// All four are registered with the provider.
SimAccessoryAttributeProvider::SimAccessoryAttributeProvider()
    : alias_("alias", ""), subsystemId_("subsystem_id", 0u), parentItemName_("parentItemName", "") {
    addProvider(alias_);
    addProvider(subsystemId_);
    addProvider(parentItemName_);
    addProvider(simulatedAndPresent_);
}

// Uses the system's shared-state directory.
SimulatedAccessoryConfiguration::SimulatedAccessoryConfiguration(const std::string& model)
    : SimulatedAccessoryConfiguration(model, qvsysq::getSharedStateDir()) {}

SimulatedAccessoryConfiguration::SimulatedAccessoryConfiguration(const std::string& model,
                                                                 const std::string& sharedStateDir)
    : path_(accessoryFileOf(model, sharedStateDir)),
      file_(path_.c_str(), true),
      configuration_(file_, &devices_, provider_) {}

SimulatedAccessoryConfiguration::~SimulatedAccessoryConfiguration() = default;

}  // namespace OrvelVudEVIExpert
