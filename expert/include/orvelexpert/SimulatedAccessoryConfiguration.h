// The simulated-accessory configurations: one file of simulated radio heads
// and one of simulated RF switches, each below the main directory in a
// directory of its own. They hold no present devices; every entry is what
// the file declares, completed by SimAccessoryAttributeProvider.
#ifndef ORVELEXPERT_SIMULATEDACCESSORYCONFIGURATION_H
#define ORVELEXPERT_SIMULATEDACCESSORYCONFIGURATION_H

#include <orvelexpert/NullDeviceIterator.h>
#include <qvjsonconfig/AttributeProviders.h>
#include <qvjsonconfig/SynchronizedConfiguration.h>
#include <qvjsonconfig/afaWrappers/LockableFile.h>

#include <string>

namespace OrvelVudEVIExpert {

// The two accessory models that can be simulated.
constexpr char kSimulatedHeadModel[] = "QV Vadr-8361";
constexpr char kSimulatedSwitchModel[] = "QV Plov-9047";

// The simulated-accessory file of `model` (exact, case-sensitive: the head
// file for kSimulatedHeadModel, the switch file for kSimulatedSwitchModel)
// under `sharedStateDir`, or the empty text for any other model.
std::string simulatedAccessoryFile(const std::string& model, const std::string& sharedStateDir);

// Completes every simulated-accessory entry, in this order: stored "alias"
// (default empty), "subsystem_id" (default 0, a JSON number),
// "parentItemName" (default empty), each only when missing; then "simulated"
// and "is_present".
class SimAccessoryAttributeProvider final : public qvjsonconfig::CompositeAttributeProvider {
  public:
    SimAccessoryAttributeProvider();

  private:
    qvjsonconfig::GenericFileBackedAttributeProvider<std::string> alias_;
    qvjsonconfig::GenericFileBackedAttributeProvider<unsigned int> subsystemId_;
    qvjsonconfig::GenericFileBackedAttributeProvider<std::string> parentItemName_;
    qvjsonconfig::IsSimulatedAndIsPresentAttributeProvider simulatedAndPresent_;
};

// One simulated-accessory configuration: its file, opened (created when
// missing) and held for the object's life, and the synchronized
// configuration over it, loaded once at construction.
class SimulatedAccessoryConfiguration {
  public:
    // The file of `model` under the standard shared-state directory.
    // Throws qverr::Exception: -52005 for a model other than the two
    // simulated ones (no file is touched), -52006 when the file cannot be
    // opened or created (its directory must exist), and whatever the first
    // load throws (unreadable file, version refused).
    explicit SimulatedAccessoryConfiguration(const std::string& model);
    // The same under `sharedStateDir`.
    SimulatedAccessoryConfiguration(const std::string& model, const std::string& sharedStateDir);
    // Destroys the synchronized configuration, then the file, then the
    // provider.
    ~SimulatedAccessoryConfiguration();
    SimulatedAccessoryConfiguration(const SimulatedAccessoryConfiguration&) = delete;
    SimulatedAccessoryConfiguration& operator=(const SimulatedAccessoryConfiguration&) = delete;

    qvjsonconfig::SynchronizedConfiguration& configuration() noexcept { return configuration_; }
    const qvjsonconfig::SynchronizedConfiguration& configuration() const noexcept { return configuration_; }
    LockableFile& file() noexcept { return file_; }
    // The file's path.
    const std::string& path() const noexcept { return path_; }

  private:
    // Declared in construction order; destroyed in the reverse.
    std::string path_;
    NullDeviceIterator::NullDeviceIteratorFactory devices_;
    SimAccessoryAttributeProvider provider_;
    LockableFile file_;
    qvjsonconfig::SynchronizedConfiguration configuration_;
};

}  // namespace OrvelVudEVIExpert

#endif
