// Fakes for the tests of the storage-library cache and the accessor
// resources: items with a product id (IF-module items or plain ones), an item
// cache that hands them out and records what it is told, and a notification
// handler that records what it is told. All are thread-safe, since the
// storage library and the FPGA-I/O expert call in from their own threads.
#ifndef ORVELEXPERT_TESTS_STORAGEHELPERSTESTSUPPORT_H
#define ORVELEXPERT_TESTS_STORAGEHELPERSTESTSUPPORT_H

#include <orvelexpert/storageHelpers/IFModuleItemInterface.h>
#include <orvelexpert/PropertyTags.h>

#include <vudevicpp/comobject.h>
#include <vudevicpp/hresultexception.h>
#include <vudevicpp/item.h>
#include <vudevicpp/itemcache.h>
#include <vudevicpp/notificationhandler.h>
#include <vudevicpp/propertybag.h>
#include <vudevicpp/propertybaghandle.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace storagetest {

using OrvelVudEVIExpert::kTagProductId;

// Reached only when something hangs.
constexpr std::chrono::seconds kPatience(60);

// An item whose bag holds its product id (or no product id at all).
class PlainItem : public vudevicpp::Item {
  public:
    // With no product id, the bag this item returns carries no product-id tag at all.
    PlainItem(std::string name, std::optional<std::uint32_t> productId)
        : name_(std::move(name)), productId_(productId) {}

    // The remaining overrides do nothing and return fixed values, so only the name and the bag
    // carry data.
    std::int32_t getAttributeUpdateMode(std::uint32_t) override { return vudevicpp::kAttributeUpdateOnRefresh; }
    void invalidate() override {}
    void refresh() override {}
    // Reports false for every tag list.
    bool fillPropertyBag(const std::vector<std::uint32_t>&) override { return false; }
    // Each call builds a new dynamic bag. The handle takes over the new instance, and addRef gives
    // the returned pointer a reference of its own, which passes to the caller.
    IkzSysPropertyBag4* getPropertyBag() override {
        const vudevicpp::PropertyBagHandle bag =
            vudevicpp::PropertyBagHandle::attach(CQVComObject<CkzDynamicPropertyBag>::CreateInstance());
        // The bag is left empty when no product id was given.
        if (productId_) bag.setUInt(kTagProductId, *productId_);
        return bag.addRef();
    }
    std::string getName() override { return name_; }
    void setLocale(std::int32_t) override {}
    void rename(const std::string&, std::uint32_t, std::string&) override {}
    void validateChanges(IkzSysPropertyBag4*, const std::vector<std::uint32_t>&, std::set<std::uint32_t>&,
                         std::string&) override {}
    void applyChanges(IkzSysPropertyBag4*, const std::vector<std::uint32_t>&, bool&, std::string&) override {}
    void reset(std::int32_t, bool&, std::string&) override {}
    void selfTest(std::int32_t, std::string&) override {}
    void selfCalibrate(std::string&) override {}
    // Always returns an empty string.
    std::string firmwareOp8(bool, std::int32_t, const std::string&, std::uint32_t, IkzSysBinaryImage*) override {
        return std::string();
    }
    void updateFirmwareFromImage(const std::string&, bool, const std::string&, IkzSysBinaryImage*, bool&) override {}
    void firmwareOp5(const std::string&, bool, const std::string&, bool&) override {}
    void firmwareOp6(const std::string&) override {}
    void getFirmwareStatus(std::int32_t&, std::int32_t&, std::string&) override {}
    void deleteItem(std::int32_t, bool&, std::string&) override {}
    void getExportableTags(std::set<std::uint32_t>&) override {}

  private:
    const std::string name_;
    // Both members are const, so an item's name and product id never change after construction.
    const std::optional<std::uint32_t> productId_;
};

// An IF-module item: counts its invalidateAll calls.
class IFItem : public PlainItem, public OrvelVudEVIExpert::iIFModuleItem {
  public:
    using PlainItem::PlainItem;
    // The counter is atomic because the header's callers may invoke invalidateAll from their own
    // threads.
    void invalidateAll() override { ++invalidations_; }
    int invalidations() const { return invalidations_.load(); }

  private:
    std::atomic<int> invalidations_{0};
};

// One notification: kind and names.
typedef std::pair<std::uint32_t, std::vector<std::string>> Notification;

// Notifications in arrival order, with waiting.
class Journal {
  public:
    // The lock is released before notify_all, so woken waiters can take the mutex at once.
    void add(std::uint32_t kind, std::vector<std::string> names) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            entries_.emplace_back(kind, std::move(names));
        }
        changed_.notify_all();
    }
    // Returns a copy taken under the lock, so callers can inspect it while other threads keep
    // adding.
    std::vector<Notification> entries() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_;
    }
    // Returns true once at least count entries exist, or false after kPatience (60 s). The
    // predicate also covers entries that arrived before the wait began, and spurious wakeups.
    bool waitForCount(std::size_t count) const {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return entries_.size() >= count; });
    }
    // clear does not notify, so a waiter wakes only on a later add.
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.clear();
    }

  private:
    // mutable so that the const entries and waitForCount can lock and wait.
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Notification> entries_;
};

// Both notify forms land in one journal; a single name is stored as a one-element list.
class RecordingHandler : public vudevicpp::NotificationHandler {
  public:
    void notify(std::uint32_t kind, const std::string& name) override { journal.add(kind, {name}); }
    void notify(std::uint32_t kind, const vudevicpp::NameList& names) override { journal.add(kind, names); }
    // Answers true for every kind and name list.
    bool hasSink(std::uint32_t, const vudevicpp::NameList&) override { return true; }

    Journal journal;
};

// Hands out its items; records notify calls; marks nothing. An optional
// hook runs at the start of every getItems.
class FakeItemCache : public vudevicpp::ItemCacheInterface {
  public:
    ~FakeItemCache() = default;

    // Items are kept and returned in the order they were added.
    void add(vudevicpp::Item* item) {
        std::lock_guard<std::mutex> lock(mutex_);
        items_.push_back(vudevicpp::makeItemHolder(item));
    }
    // Replaces any earlier hook.
    void onGetItems(std::function<void()> hook) {
        std::lock_guard<std::mutex> lock(mutex_);
        hook_ = std::move(hook);
    }

    void refresh() override {}
    // This goes through getItems, so the hook also runs for getItemNames, isEmpty, getItem and
    // contains.
    void getItemNames(std::vector<std::string>& names) const override {
        for (const vudevicpp::ItemHolderPtr& item : getItems()) names.push_back(item->get()->getName());
    }
    bool isEmpty() const override { return getItems().empty(); }
    vudevicpp::ItemHolderPtr getItem(const std::string& name) const override {
        for (const vudevicpp::ItemHolderPtr& item : getItems()) {
            if (item->get()->getName() == name) return item;
        }
        // An unknown name throws ItemNotExistException rather than returning null.
        throw vudevicpp::ItemNotExistException(vudevicpp::ErrorLocation{"FakeItemCache", __LINE__, nullptr});
    }
    bool contains(const std::string& name) const override {
        std::vector<std::string> names;
        getItemNames(names);
        return std::find(names.begin(), names.end(), name) != names.end();
    }
    // The hook is copied under the lock but called with it released, so a hook may call add or
    // onGetItems without deadlock. The items are read after the hook, so an item the hook adds is
    // already in this call's result.
    std::vector<vudevicpp::ItemHolderPtr> getItems() const override {
        std::function<void()> hook;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            hook = hook_;
        }
        if (hook) hook();
        std::lock_guard<std::mutex> lock(mutex_);
        return items_;
    }
    // Mark calls are ignored; only notify calls are recorded.
    void markItemsAdded(const std::vector<std::string>&) override {}
    void markItemAdded(const std::string&) override {}
    void markItemsChanged(const std::vector<std::string>&) override {}
    void markItemChanged(const std::string&) override {}
    void markItemsRemoved(const std::vector<std::string>&) override {}
    void markItemRemoved(const std::string&) override {}
    void notify(std::uint32_t kind, const std::string& name) override { journal.add(kind, {name}); }
    void notify(std::uint32_t kind, const std::vector<std::string>& names) override { journal.add(kind, names); }

    Journal journal;

  private:
    // mutable because the const getters lock it.
    mutable std::mutex mutex_;
    std::vector<vudevicpp::ItemHolderPtr> items_;
    std::function<void()> hook_;
};

// A GUID from its four fields.
inline GUID makeId(std::uint32_t data1, std::uint16_t data2 = 0, std::uint16_t data3 = 0, std::uint8_t last = 0) {
    // All bytes of the last field are zero except the last one; for example, makeId(5) gives {5,
    // 0, 0, {0,0,0,0,0,0,0,0}}.
    return GUID{data1, data2, data3, {0, 0, 0, 0, 0, 0, 0, last}};
}

}  // namespace storagetest

#endif  // ORVELEXPERT_TESTS_STORAGEHELPERSTESTSUPPORT_H
