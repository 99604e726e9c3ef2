// A short-lived editing view of one simulated-accessory file (the simulated
// radio heads' or RF switches'): opened, read or edited, saved, destroyed.
// The file stays locked from `open` to destruction; a save tells the
// observer (the expert's long-lived configuration of that file).
#ifndef ORVELEXPERT_SIMACCESSORYCONFIGURATION_H
#define ORVELEXPERT_SIMACCESSORYCONFIGURATION_H

#include <orvelexpert/NullDeviceIterator.h>
#include <orvelexpert/SimulatedAccessoryConfiguration.h>

#include <qvjsonconfig/Configuration.h>
#include <qvjsonconfig/afaWrappers/LockableFile.h>

#include <memory>
#include <string>

namespace OrvelVudEVIExpert {

// The simulated-accessory file of `model` (compared exactly) below the
// standard shared-state directory; any other model gives the empty text.
std::string simAccessoryConfigPath(const std::string& model);

class SimAccessoryConfiguration {
  public:
    // Opens (creating it when missing) and loads the file of `model`.
    // Every failure propagates; a model without a file fails like a file
    // that cannot be opened.
    static std::unique_ptr<SimAccessoryConfiguration> open(const std::string& model,
                                                           qvjsonconfig::UpdateableInterface* observer);
    // Unlocks and closes; does not save.
    ~SimAccessoryConfiguration();
    SimAccessoryConfiguration(const SimAccessoryConfiguration&) = delete;
    SimAccessoryConfiguration& operator=(const SimAccessoryConfiguration&) = delete;

    qvjsonconfig::Configuration& configuration() noexcept { return *configuration_; }
    qvjsonconfig::ConfigurationData& data() noexcept { return configuration_->data(); }
    void save() { configuration_->save(); }

  private:
    SimAccessoryConfiguration() = default;

    NullDeviceIterator::NullDeviceIteratorFactory devices_;
    SimAccessoryAttributeProvider provider_;
    std::unique_ptr<LockableFile> file_;
    std::unique_ptr<qvjsonconfig::Configuration> configuration_;
};

}  // namespace OrvelVudEVIExpert

#endif
