// The one expert object behind the framework adapter: it owns everything the
// product runs (task queue and workers, configuration sources and the three
// device configurations, directory pollers, the plug-and-play pair, the
// configuration-change handlers, the debug-configuration notifier, the item
// factory and item cache, the accessor resources) and serves the host's item
// operations over the item cache.
//
// The constructor builds and starts everything in a fixed order; when a step
// fails, what was built is stopped and released as the destructor does it
// (every started thread joined, every configuration file unlocked) and the
// exception leaves unchanged. The destructor stops each producer before it
// releases what that producer feeds. Destroy the expert only from a thread
// it did not start: it joins them all.
#ifndef ORVELEXPERT_ORVELVUDEVIEXPERT_H
#define ORVELEXPERT_ORVELVUDEVIEXPERT_H

#include <orvelexpert/OrvelItemFactory.h>
#include <orvelexpert/StartupFailure.h>

#include <kzsys/kzsys.h>
#include <qvapal/deviceInterface.h>
#include <qvapal/deviceNotification.h>
#include <qvapal/thread.h>
#include <vudevicpp/expert.h>
#include <vudevicpp/itemcache.h>
#include <vudevicpp/notificationhandler.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace qvjsonconfig {
class DirectoryPoller;
class SynchronizedConfiguration;
}  // namespace qvjsonconfig
namespace qvapal {
template <class Callback>
class tPnPThread;
}  // namespace qvapal
namespace SFPDebugConfig {
class SFPDebugConfigNotifier;
}
namespace vudevicpp {
class AutoTaskQueue;
class AsyncNotificationHandler;
class SyncNotificationHandler;
}  // namespace vudevicpp

namespace OrvelVudEVIExpert {

class AccessorResources;
class ConfigurationSources;
class EventNotificationHandler;
class SimulatedAccessoryConfiguration;

// The expert's name, secondary name and version.
constexpr char kExpertName[] = "qv-orvel";
constexpr char kExpertVersion[] = "1.0";
// The expert's fixed identifier.
constexpr GUID kExpertGuid = {0x5B8E2C1A, 0x7F34, 0x4D19, {0x9A, 0x62, 0x0E, 0x3C, 0x4B, 0x7D, 0x81, 0xF5}};

// The HRESULT the host receives for a status code. Code 0 gives E_FAIL: the
// code comes from an exception, and an exception is a failure.
HRESULT hresultOfStatusCode(std::int32_t code) noexcept;

// Where the expert finds the driver's tree and device nodes. The defaults
// are the production places; tests point them into fixture trees. The
// configuration files are found below the standard shared-state directory,
// which the relocation library can move.
struct ExpertLocations {
    std::string driverRoot = qvapal::tDeviceInterfaceIterator::kDriverRoot;
    std::string deviceDirectory = qvapal::tNotificationDispatcher::kDeviceDirectory;
};

class OrvelVudEVIExpert final : public vudevicpp::Expert {
  public:
    // The host sink receives the item notifications; it is not owned and
    // outlives the expert. Throws what the failing construction step threw.
    explicit OrvelVudEVIExpert(vudevicpp::SyncNotificationHandler* hostSink);
    OrvelVudEVIExpert(vudevicpp::SyncNotificationHandler* hostSink, const ExpertLocations& locations);
    ~OrvelVudEVIExpert() override;
    OrvelVudEVIExpert(const OrvelVudEVIExpert&) = delete;
    OrvelVudEVIExpert& operator=(const OrvelVudEVIExpert&) = delete;

    void getGuid(GUID* guid) override;
    std::string getName() override;
    std::string getVersion() override;
    std::string getSecondaryName() override;

    void getItemNames(vudevicpp::TextList& names) override;
    void getAllItemBags(vudevicpp::PropertyBagList& bags) override;
    vudevicpp::PropertyBagHandle getItem(const std::string& name) override;
    vudevicpp::PropertyBagHandle getItemProperties(const std::string& name, const vudevicpp::PropertyTagList& tags,
                                                   bool allowAsync) override;
    void setLocale(std::uint32_t localeId) override;
    void renameItem(const std::string& name, const std::string& newName, std::int32_t flag,
                    std::string& newId) override;
    void validateItemChanges(const std::string& name, const vudevicpp::PropertyBagHandle& changes,
                             vudevicpp::PropertyTagSet& acceptedTags, std::string& message) override;
    void applyItemChanges(const std::string& name, const vudevicpp::PropertyBagHandle& changes, bool& result,
                          std::string& message) override;
    void resetItem(const std::string& name, std::int32_t mode, bool& result, std::string& message) override;
    void selfTestItem(const std::string& name, std::int32_t mode, std::string& message) override;
    void selfCalibrateItem(const std::string& name, std::string& message) override;
    std::string firmwareOp8(const std::string& name, bool flag, std::int32_t value, const std::string& text,
                            std::uint32_t value2, const vudevicpp::BinaryImageHandle& image) override;
    void updateFirmwareFromImage(const std::string& name, const std::string& text, bool flag,
                                 const std::string& text2, const vudevicpp::BinaryImageHandle& image,
                                 bool& result) override;
    void firmwareOp5(const std::string& name, const std::string& text, bool flag, const std::string& text2,
                     bool& result) override;
    void firmwareOp6(const std::string& name, const std::string& text) override;
    void getFirmwareStatus(const std::string& name, std::int32_t& first, std::int32_t& second,
                           std::string& message) override;
    void validateCreateItem(const vudevicpp::PropertyBagHandle& request, vudevicpp::PropertyTagSet& acceptedTags,
                            std::string& message) override;
    vudevicpp::PropertyBagHandle createItem(const vudevicpp::PropertyBagHandle& request,
                                            std::string& message) override;
    void deleteItem(const std::string& name, std::int32_t mode, bool& result, std::string& message) override;
    void getExportableTags(const std::string& name, vudevicpp::PropertyTagSet& tags) override;
    void importItemList(const vudevicpp::PropertyBagHandle& request, std::string& message,
                        vudevicpp::TextList& names, std::int32_t& result) override;
    HRESULT translateError(std::string* message) override;
    std::string firmwareQuery(const std::string& name, bool flag, std::int32_t value) override;

    // The item cache, for the host-side tools and tests.
    vudevicpp::ItemCache& itemCache() noexcept { return cache_.get(); }

  private:
    // A member built late in construction and released early in shutdown.
    // Its object is reached only through the pointer the construction
    // returned, and only while it is built: the raw storage is never taken
    // for the object.
    template <class T>
    class Deferred {
      public:
        Deferred() = default;
        ~Deferred() { reset(); }
        Deferred(const Deferred&) = delete;
        Deferred& operator=(const Deferred&) = delete;
        template <class... Args>
        void emplace(Args&&... args) {
            object_ = new (&storage_) T(std::forward<Args>(args)...);
        }
        void reset() noexcept {
            if (object_ != nullptr) object_->~T();
            object_ = nullptr;
        }
        bool built() const noexcept { return object_ != nullptr; }
        // Only while built.
        T& get() noexcept { return *object_; }

      private:
        alignas(T) unsigned char storage_[sizeof(T)];
        T* object_ = nullptr;
    };

    // What the accessor resources, notifier and handlers are given as the
    // item cache: they keep its address before the factory the cache needs
    // exists. It passes every call to the cache, which they use only while
    // it is built (from the handlers' start to the resources' teardown).
    class CacheFront final : public vudevicpp::ItemCacheInterface {
      public:
        explicit CacheFront(Deferred<vudevicpp::ItemCache>& cache) noexcept : cache_(cache) {}
        void refresh() override { cache_.get().refresh(); }
        void getItemNames(std::vector<std::string>& names) const override {
            cache_.get().getItemNames(names);
        }
        bool isEmpty() const override { return cache_.get().isEmpty(); }
        vudevicpp::ItemHolderPtr getItem(const std::string& name) const override {
            return cache_.get().getItem(name);
        }
        bool contains(const std::string& name) const override { return cache_.get().contains(name); }
        std::vector<vudevicpp::ItemHolderPtr> getItems() const override { return cache_.get().getItems(); }
        void markItemsAdded(const std::vector<std::string>& names) override {
            cache_.get().markItemsAdded(names);
        }
        void markItemAdded(const std::string& name) override { cache_.get().markItemAdded(name); }
        void markItemsChanged(const std::vector<std::string>& names) override {
            cache_.get().markItemsChanged(names);
        }
        void markItemChanged(const std::string& name) override { cache_.get().markItemChanged(name); }
        void markItemsRemoved(const std::vector<std::string>& names) override {
            cache_.get().markItemsRemoved(names);
        }
        void markItemRemoved(const std::string& name) override { cache_.get().markItemRemoved(name); }
        void notify(std::uint32_t kind, const std::string& name) override { cache_.get().notify(kind, name); }
        void notify(std::uint32_t kind, const std::vector<std::string>& names) override {
            cache_.get().notify(kind, names);
        }

      private:
        Deferred<vudevicpp::ItemCache>& cache_;
    };

    // One configuration-change handler with its thread.
    struct ChangeHandler {
        std::unique_ptr<EventNotificationHandler> handler;
        qvapal::tThreadController thread;
    };

    typedef std::function<void()> PnPCallback;

    // Keeps `step` current, so that a failure can say where it happened.
    void construct(const ExpertLocations& locations, StartupStep& step);
    // Stops and releases whatever is built, in the destruction order.
    void shutDown() noexcept;

    vudevicpp::ItemHolderPtr lookUp(const std::string& name);
    void checkCreateRequest(const vudevicpp::PropertyBagHandle& request, vudevicpp::PropertyTagSet& acceptedTags);

    vudevicpp::SyncNotificationHandler* const hostSink_;
    std::atomic<std::uint32_t> localeId_{0};

    // Members in construction order.
    std::unique_ptr<vudevicpp::AutoTaskQueue> queueFront_;
    std::unique_ptr<vudevicpp::AsyncNotificationHandler> asyncHandler_;
    std::unique_ptr<ConfigurationSources> sources_;
    std::unique_ptr<qvjsonconfig::SynchronizedConfiguration> mainConfiguration_;
    std::unique_ptr<SimulatedAccessoryConfiguration> headConfiguration_;
    std::unique_ptr<SimulatedAccessoryConfiguration> switchConfiguration_;
    std::unique_ptr<AccessorResources> accessorResources_;
    std::array<std::unique_ptr<qvjsonconfig::DirectoryPoller>, 3> pollers_;  // main, head, switch
    PnPCallback pnpCallback_;
    std::unique_ptr<qvapal::tPnPThread<PnPCallback>> pnp_;
    std::unique_ptr<SFPDebugConfig::SFPDebugConfigNotifier> debugNotifier_;
    std::array<ChangeHandler, 3> handlers_;  // main, head, switch
    ExpertServices services_;
    std::unique_ptr<OrvelItemFactory> factory_;
    Deferred<vudevicpp::ItemCache> cache_;
    CacheFront cacheFront_{cache_};
};

}  // namespace OrvelVudEVIExpert

#endif
