#include <qvjsonconfig/SynchronizedConfiguration.h>
#include <qverr/exception.h>
#include <qvsdbg/qvsdbg.h>

#include <cxxabi.h>

#include <utility>

namespace qvjsonconfig {

namespace {

constexpr std::int32_t kErrorLevel = 0x4000;

}  // namespace

SynchronizedConfiguration::SynchronizedConfiguration(LockableFile& file,
                                                     const DeviceIteratorFactoryInterface* devices,
                                                     AttributeProviderInterface& provider)
    : file_(file), devices_(devices), provider_(provider) {
    qvapal::tStatus status;
    dataMutex_.create(status);
    waitMutex_.create(status);
    changeMutex_.create(status);
    changeEvent_.create(status, true);
    qverr::throwIfError(status);
    snapshot_ = load();
}

SynchronizedConfiguration::~SynchronizedConfiguration() { stop(); }

std::unique_ptr<ConfigurationData> SynchronizedConfiguration::load() const {
    // The configuration searches for the present devices before it locks
    // the file and unlocks it when it goes.
    Configuration configuration(file_, devices_, provider_);
    return std::unique_ptr<ConfigurationData>(configuration.data().clone());
}

ChangeMap SynchronizedConfiguration::detectChanges(const ConfigurationData& before, const ConfigurationData& after) {
    ChangeMap changes;
    for (const auto& [token, entry] : after.entries()) {
        const DeviceEntry* previous = before.findEntry(token);
        if (previous == nullptr) {
            changes[kDeviceAdded].push_back(token);
        } else if (!previous->equals(*entry)) {
            changes[kDeviceChanged].push_back(token);
        }
    }
    for (const auto& [token, entry] : before.entries()) {
        if (after.findEntry(token) == nullptr) changes[kDeviceRemoved].push_back(token);
    }
    return changes;
}

void SynchronizedConfiguration::mergeChanges(ChangeMap& into, const ChangeMap& from) {
    for (const auto& [kind, tokens] : from) {
        std::vector<std::string>& list = into[kind];
        list.insert(list.end(), tokens.begin(), tokens.end());
    }
}

void SynchronizedConfiguration::update(const ConfigurationData& data) {
    std::unique_ptr<ConfigurationData> replaced;
    {
        qvapal::tMutexLock changeLock(changeMutex_);
        qvapal::tMutexLock dataLock(dataMutex_);
        // Everything that can fail happens before anything is replaced.
        std::unique_ptr<ConfigurationData> copy(data.clone());
        ChangeMap merged = pending_;
        mergeChanges(merged, detectChanges(*snapshot_, data));
        pending_.swap(merged);
        replaced = std::move(snapshot_);
        snapshot_ = std::move(copy);
        ++generation_;
        if (!pending_.empty()) changeEvent_.signal();
    }
}

bool SynchronizedConfiguration::waitForChange(ChangeMap& changes) {
    changes.clear();
    qvapal::tMutexLock waitLock(waitMutex_);
    for (;;) {
        // A stop whose signal an earlier wait already took is seen here, so
        // no call after stop blocks.
        if (stopped_.load()) return false;
        changeEvent_.wait();
        if (stopped_.load()) return false;

        try {
            std::uint64_t generation;
            {
                qvapal::tMutexLock dataLock(dataMutex_);
                generation = generation_;
            }
            // The file is locked only inside load(), never together with
            // the data or change mutex.
            std::unique_ptr<ConfigurationData> fresh = load();
            std::unique_ptr<ConfigurationData> replaced;
            bool stale = false;
            {
                qvapal::tMutexLock dataLock(dataMutex_);
                // A save published since the load began may be newer than
                // what was loaded: the stale load would replace it and
                // report its changes undone. Load again instead.
                stale = generation_ != generation;
                if (!stale) {
                    ChangeMap found = detectChanges(*snapshot_, *fresh);
                    changes.swap(found);
                    replaced = std::move(snapshot_);
                    snapshot_ = std::move(fresh);
                }
            }
            if (stale) changeEvent_.signal();
        } catch (abi::__forced_unwind&) {
            throw;
        } catch (const std::exception&) {
            // The load has printed why; the snapshot stays as it was.
        } catch (...) {
            static const qvsdbg_CallSite site = QVSDBG_CALL_SITE;
            qvsdbg_printMessage(kErrorLevel, &site, "Caught exception of unknown type.");
        }

        {
            qvapal::tMutexLock changeLock(changeMutex_);
            if (!pending_.empty()) {
                ChangeMap merged = changes;
                mergeChanges(merged, pending_);
                changes.swap(merged);
                pending_.clear();
            }
        }
        if (!changes.empty()) return true;
    }
}

void SynchronizedConfiguration::signalChange() { changeEvent_.signal(); }

void SynchronizedConfiguration::stop() {
    stopped_.store(true);
    changeEvent_.signal();
    // Returns once a running waitForChange has.
    qvapal::tMutexLock waitLock(waitMutex_);
}

std::unique_ptr<ConfigurationData> SynchronizedConfiguration::copyData() const {
    qvapal::tMutexLock dataLock(dataMutex_);
    return std::unique_ptr<ConfigurationData>(snapshot_->clone());
}

}  // namespace qvjsonconfig
