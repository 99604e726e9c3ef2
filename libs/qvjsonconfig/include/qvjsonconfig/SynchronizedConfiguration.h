// The thread-safe face of one device-configuration file.
//
// A SynchronizedConfiguration keeps a snapshot of the configuration data
// that any thread may copy, and turns events into lists of changed device
// tokens for one consumer thread:
//   - signalChange (a directory poller, device arrival or removal) makes the
//     consumer reload the file with the devices present now and compare the
//     result with the snapshot;
//   - update, called by a Configuration that has this object as observer
//     once it has written the file, hands the new data over directly.
//
//     SynchronizedConfiguration config(file, &devices, provider);
//     ChangeMap changes;
//     while (config.waitForChange(changes)) {
//         for (const auto& [kind, tokens] : changes) ...   // kDeviceAdded ...
//     }
//     // another thread: config.stop();
//
// Lock order: the file lock, then the change mutex, then the data mutex,
// then the event's mutex. `update` runs under the saving configuration's
// file lock; the consumer never holds the change or data mutex while it
// holds the file lock, and never both at once. Do not call `stop` while
// holding the file's lock: it waits for a consumer that may need it.
#ifndef QVJSONCONFIG_SYNCHRONIZEDCONFIGURATION_H
#define QVJSONCONFIG_SYNCHRONIZEDCONFIGURATION_H

#include <qvapal/synchronization.h>
#include <qvjsonconfig/Configuration.h>
#include <qvjsonconfig/ConfigurationData.h>
#include <qvjsonconfig/DeviceIterator.h>
#include <qvjsonconfig/afaWrappers/LockableFile.h>

#include <boost/noncopyable.hpp>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qvjsonconfig {

// Kinds of a device change, numbered as the item cache and the host's
// notifications number them.
constexpr std::int32_t kDeviceAdded = 1;
constexpr std::int32_t kDeviceRemoved = 2;
constexpr std::int32_t kDeviceChanged = 3;

// Changed device tokens by kind. Each list keeps the order in which the
// changes were found and may hold a token more than once; a kind without
// tokens is absent.
using ChangeMap = std::map<std::int32_t, std::vector<std::string>>;

class SynchronizedConfigurationInterface : public UpdateableInterface {
  public:
    ~SynchronizedConfigurationInterface() override = default;

    // Blocks until at least one change can be reported and returns true
    // with `changes` filled; returns false once stopped. One consumer at a
    // time (a second caller waits for the first to return).
    virtual bool waitForChange(ChangeMap& changes) = 0;
    // Makes the consumer reload the file and compare. Signals that arrive
    // while the consumer is busy fold into one.
    virtual void signalChange() = 0;
    // Makes a waiting and every later waitForChange return false; returns
    // once no waitForChange is running.
    virtual void stop() = 0;
    // A deep copy of the current snapshot.
    virtual std::unique_ptr<ConfigurationData> copyData() const = 0;
    // The current snapshot itself, for reading: it is never changed, only
    // replaced, so it stays as it is for as long as the caller holds it.
    // Costs no copy where the implementation keeps its snapshot shared
    // (this default makes one).
    virtual std::shared_ptr<const ConfigurationData> snapshot() const { return copyData(); }

  protected:
    SynchronizedConfigurationInterface() = default;
};

class SynchronizedConfiguration : public SynchronizedConfigurationInterface, private boost::noncopyable {
  public:
    // Loads the file once (writing it when the load changed it); that load
    // reports no changes. `file`, `devices` and `provider` are not owned and
    // must outlive the object; a null `devices` means no present device.
    // Failures of the load, and a mutex or event that cannot be created
    // (-52003, -52008), are thrown.
    SynchronizedConfiguration(LockableFile& file, const DeviceIteratorFactoryInterface* devices,
                              AttributeProviderInterface& provider);
    // Stops first.
    ~SynchronizedConfiguration() override;

    // Records the differences between the snapshot and `data` for the
    // consumer and makes a copy of `data` the snapshot. Errors (allocation)
    // propagate and leave the snapshot and the pending changes unchanged.
    void update(const ConfigurationData& data) override;

    // Reloads at every signal; a reload that fails (unreadable or invalid
    // file, version refused, provider error, whatever is thrown) keeps the
    // snapshot and waits for the next signal.
    bool waitForChange(ChangeMap& changes) override;
    void signalChange() override;
    void stop() override;
    std::unique_ptr<ConfigurationData> copyData() const override;
    std::shared_ptr<const ConfigurationData> snapshot() const override;

    // Differences from `before` to `after`: tokens only in `after` as
    // kDeviceAdded and tokens whose entries differ (DeviceEntry::equals) as
    // kDeviceChanged, both in token order; then tokens only in `before` as
    // kDeviceRemoved, in token order.
    static ChangeMap detectChanges(const ConfigurationData& before, const ConfigurationData& after);
    // Appends the tokens of every kind of `from` to the same kind of `into`;
    // nothing is removed or de-duplicated.
    static void mergeChanges(ChangeMap& into, const ChangeMap& from);

  private:
    // A fresh load of the file: its data, copied before the file is
    // unlocked again.
    std::unique_ptr<ConfigurationData> load() const;

    LockableFile& file_;
    const DeviceIteratorFactoryInterface* devices_;
    AttributeProviderInterface& provider_;

    ChangeMap pending_;                  // guarded by changeMutex_
    mutable qvapal::tMutex dataMutex_;   // guards snapshot_
    qvapal::tMutex waitMutex_;           // held by waitForChange throughout
    qvapal::tMutex changeMutex_;         // guards pending_, serialises update
    // Shared with the readers that asked for it; replaced, never changed.
    std::shared_ptr<const ConfigurationData> snapshot_;
    std::uint64_t generation_ = 0;       // updates published; guarded by dataMutex_
    qvapal::tEvent changeEvent_;         // auto-reset
    std::atomic<bool> stopped_{false};
};

}  // namespace qvjsonconfig

#endif
