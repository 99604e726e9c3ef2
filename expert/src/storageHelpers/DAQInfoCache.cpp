/*
 * Keeps a map of the DAQ storage devices of one product id, read from a storage library and kept
 * current by change notifications. StradaObserver is registered with the library. Its static
 * callback records the added, changed and removed identifiers under the observer's mutex, then
 * notifies the IF-module items that take an LO association. DAQInfoCache::rebuild fills the map by
 * listing the devices of the product id and querying each one. getDevices moves the received
 * changes into pending_ and applies them in arrival order before returning a copy of the map. The
 * calls go in the order init, registerObserver, rebuild; teardown releases the observer, closes
 * the library and clears all state.
 */
#include <orvelexpert/nUtils.h>
#include <orvelexpert/PropertyTags.h>
#include <orvelexpert/storageHelpers/DAQInfoCache.h>
#include <orvelexpert/storageHelpers/IFModuleItemInterface.h>

#include <qvapal/status.h>
#include <qverr/logException.h>
#include <qvsdbg/qvsdbg.h>
#include <vudevicpp/hresultexception.h>
#include <vudevicpp/propertybaghandle.h>

#include <algorithm>
#include <cstring>

namespace OrvelVudEVIExpert {

namespace {

constexpr std::int32_t kCallbackFailureLevel = QVSDBG_LEVEL_INFO;

// Every failure in this file is thrown as FailException with the caller's source location.
[[noreturn]] void fail(const char* file, std::int32_t line) {
    throw vudevicpp::FailException(vudevicpp::ErrorLocation{file, line, qvapal::kComponentName});
}

void logCallbackFailure() noexcept {
    static const qvsdbg_CallSite site = QVSDBG_CALL_SITE;
    qverr::logCurrentException(kCallbackFailureLevel, site);
}

// An item whose product id cannot be read is looked at again at every
// storage notification, and a busy host sends many: its failure is written
// below the default threshold, for whoever lowers it.
constexpr std::int32_t kUnreadableItemLevel = QVSDBG_LEVEL_INFO / 2;

void logUnreadableItem() noexcept {
    static const qvsdbg_CallSite site = QVSDBG_CALL_SITE;
    qverr::logCurrentException(kUnreadableItemLevel, site);
}

// A null list adds nothing, whatever the count.
void append(std::vector<StorageChange>& out, StorageChange::Kind kind, const GUID* ids, std::uint32_t count) {
    if (ids == nullptr) return;
    for (std::uint32_t i = 0; i < count; ++i) out.push_back(StorageChange{kind, ids[i]});
}

// Compares identifiers byte by byte; a null list contains nothing.
bool lists(const GUID* ids, std::uint32_t count, const GUID& identifier) {
    if (ids == nullptr) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (std::memcmp(&ids[i], &identifier, sizeof(GUID)) == 0) return true;
    }
    return false;
}

// The names of the IF-module items that take an LO association. An item
// whose product id cannot be read is passed over, so that it does not keep
// the others from being told.
std::vector<std::string> itemsTakingLOAssociation(const vudevicpp::ItemCacheInterface& itemCache) {
    std::vector<std::string> names;
    for (const vudevicpp::ItemHolderPtr& holder : itemCache.getItems()) {
        vudevicpp::Item* const item = holder->get();
        try {
            const vudevicpp::PropertyBagHandle bag = vudevicpp::PropertyBagHandle::attach(item->getPropertyBag());
            if (!bag) continue;
            // Only items whose product id takes an LO association and that are IF-module items are
            // listed.
            if (nUtils::takesLOAssociation(bag.getUInt(kTagProductId)) && asIFModuleItem(item) != nullptr) {
                names.push_back(item->getName());
            }
        } catch (const std::bad_alloc&) {
            throw;
        } catch (...) {
            logUnreadableItem();
        }
    }
    return names;
}

}  // namespace

// ---------------------------------------------------------------------------
// StradaObserver

void StradaObserver::init(vudevicpp::ItemCacheInterface* itemCache, vudevicpp::NotificationHandler* handler,
                          StorageLibrary* library, std::uint32_t productId) noexcept {
    itemCache_ = itemCache;
    handler_ = handler;
    library_ = library;
    productId_ = productId;
    // The old handle is dropped without being released; DAQInfoCache::init calls teardown first,
    // which releases it.
    handle_ = nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    received_.clear();
}

void StradaObserver::registerObserver() {
    if (library_ != nullptr) {
        // The item cache, the handler and this observer are the three context pointers that
        // storageChanged receives back.
        handle_ = library_->registerObserver(&StradaObserver::storageChanged, itemCache_, handler_, this, productId_);
    }
    // Registration fails when there is no library or the library hands back no handle.
    if (handle_ == nullptr) fail(kSourceFile, kLineNoHandle);
}

void StradaObserver::release() noexcept {
    if (library_ != nullptr) library_->releaseObserver(handle_);
    handle_ = nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    received_.clear();
    // Frees the capacity as well as the contents.
    received_.shrink_to_fit();
}

void StradaObserver::takeReceived(std::vector<StorageChange>& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Taking the changes under the lock means that a concurrent callback's changes all go either
    // to this call or to the next one.
    out.insert(out.end(), received_.begin(), received_.end());
    received_.clear();
}

// Example: added {A, B} and removed {B, C} record A as kAdded, B as kRemovedAndAdded and C as
// kRemoved.
void StradaObserver::record(const GUID* added, const GUID* changed, const GUID* removed, std::uint32_t addedCount,
                            std::uint32_t changedCount, std::uint32_t removedCount) {
    std::lock_guard<std::mutex> lock(mutex_);
    // One notification carries no order between its three lists: added,
    // changed, removed, as the library hands them over, except that an
    // identifier in both the added and the removed list is kept as one
    // change, whose order applying it works out.
    if (added != nullptr) {
        for (std::uint32_t i = 0; i < addedCount; ++i) {
            const bool alsoRemoved = lists(removed, removedCount, added[i]);
            received_.push_back(
                StorageChange{alsoRemoved ? StorageChange::kRemovedAndAdded : StorageChange::kAdded, added[i]});
        }
    }
    append(received_, StorageChange::kChanged, changed, changedCount);
    if (removed != nullptr) {
        for (std::uint32_t i = 0; i < removedCount; ++i) {
            if (lists(added, addedCount, removed[i])) continue;
            received_.push_back(StorageChange{StorageChange::kRemoved, removed[i]});
        }
    }
}

void StradaObserver::storageChanged(void* itemCache, void* notificationHandler, void* observer, const GUID* added,
                                    const GUID* changed, const GUID* removed, std::uint32_t addedCount,
                                    std::uint32_t changedCount, std::uint32_t removedCount) noexcept {
    // A call without its three context pointers is ignored.
    if (itemCache == nullptr || notificationHandler == nullptr || observer == nullptr) return;
    try {
        auto* const cache = static_cast<vudevicpp::ItemCacheInterface*>(itemCache);
        auto* const handler = static_cast<vudevicpp::NotificationHandler*>(notificationHandler);
        // The changes are recorded before anybody is told, so that an item
        // refreshing on the notification sees them.
        static_cast<StradaObserver*>(observer)->record(added, changed, removed, addedCount, changedCount,
                                                       removedCount);
        // The notification goes out even when no item matches and the list is empty.
        const std::vector<std::string> names = itemsTakingLOAssociation(*cache);
        cache->notify(vudevicpp::kNotifyItemsChanged, names);
        handler->notify(vudevicpp::kNotifyItemsChanged, names);
    } catch (...) {
        logCallbackFailure();
    }
}

// ---------------------------------------------------------------------------
// DAQInfoCache

DAQInfoCache::~DAQInfoCache() { teardown(); }

// noexcept; the binding status is both returned and kept, so that rebuild does nothing after a
// failed bind.
std::int32_t DAQInfoCache::init(vudevicpp::ItemCacheInterface* itemCache, vudevicpp::NotificationHandler* handler,
                                std::uint32_t productId, const char* libraryFile) noexcept {
    // A registration and a library of an earlier init go first.
    teardown();
    library_.bind(bindingStatus_, libraryFile);
    observer_.init(itemCache, handler, &library_, productId);
    productId_ = productId;
    return bindingStatus_.code;
}

void DAQInfoCache::registerObserver() { observer_.registerObserver(); }

bool DAQInfoCache::query(const GUID& identifier, DAQDeviceRecord& record) const {
    char alias[kStorageAliasSize];
    bool notPresent = false;
    // A negative result from either library call gives false and leaves the record untouched.
    if (library_.getDeviceAlias(identifier, alias, kStorageAliasSize) < 0) return false;
    if (library_.getIsNotPresentStatus(identifier, notPresent) < 0) return false;
    record.identifier = identifier;
    // Up to the first NUL, or all of the buffer when the library wrote none.
    record.alias.assign(alias, strnlen(alias, kStorageAliasSize));
    // The product id is the cache's own and is not read per device.
    record.productId = productId_;
    record.present = !notPresent;
    return true;
}

void DAQInfoCache::rebuild() {
    if (bindingStatus_.isError()) return;
    // First tries a buffer of kInitialCapacity entries. When the library answers that it is too
    // small, count holds the needed size, the buffer is resized and the list is asked for again.
    std::vector<GUID> ids(kInitialCapacity, GUID{});
    std::uint32_t count = kInitialCapacity;
    std::int32_t result = library_.getDevicesByPID(productId_, ids.data(), count);
    if (result == kStradaStorageBufferTooSmall) {
        ids.resize(count, GUID{});
        result = library_.getDevicesByPID(productId_, ids.data(), count);
        if (result < 0) fail(kSourceFile, kLineSecondQuery);
    } else if (result < 0) {
        fail(kSourceFile, kLineFirstQuery);
    }
    // Guards against a count larger than the buffer; for example, count 12 with 8 slots reads only
    // 8.
    const std::size_t listed = std::min<std::size_t>(count, ids.size());
    for (std::size_t i = 0; i < listed; ++i) {
        DAQDeviceRecord record;
        // One device that cannot be read fails the whole rebuild; records already added stay in
        // the map.
        if (!query(ids[i], record)) fail(kSourceFile, kLineDeviceQuery);
        std::lock_guard<std::mutex> lock(mutex_);
        // emplace keeps an existing record of the same identifier instead of replacing it.
        devices_.emplace(ids[i], std::move(record));
    }
}

// Called only from getDevices, which holds mutex_.
void DAQInfoCache::apply(const StorageChange& change) {
    switch (change.kind) {
        case StorageChange::kAdded: {
            // A device already known is not read again.
            if (devices_.count(change.identifier) != 0) return;
            DAQDeviceRecord record;
            // A device that cannot be read is not added.
            if (query(change.identifier, record)) devices_.emplace(change.identifier, std::move(record));
            return;
        }
        case StorageChange::kChanged: {
            const auto found = devices_.find(change.identifier);
            // A change to an unknown device is ignored.
            if (found == devices_.end()) return;
            DAQDeviceRecord record;
            if (!query(change.identifier, record)) return;
            // Only the alias and presence are updated; the product id stays.
            found->second.alias = std::move(record.alias);
            found->second.present = record.present;
            return;
        }
        case StorageChange::kRemoved:
            devices_.erase(change.identifier);
            return;
        case StorageChange::kRemovedAndAdded: {
            // Unknown: added, then removed again. Known: removed, then
            // added back, so it is read anew.
            const auto found = devices_.find(change.identifier);
            // An unknown identifier is treated as added and removed again, so nothing is stored.
            if (found == devices_.end()) return;
            devices_.erase(found);
            DAQDeviceRecord record;
            if (query(change.identifier, record)) devices_.emplace(change.identifier, std::move(record));
            return;
        }
    }
}

DAQDeviceMap DAQInfoCache::getDevices() {
    std::lock_guard<std::mutex> lock(mutex_);
    // mutex_ is held, then the observer's mutex, while the received changes are taken.
    observer_.takeReceived(pending_);
    // In arrival order: a device removed and added back between two calls
    // stays, one added and removed again goes.
    for (const StorageChange& change : pending_) apply(change);
    pending_.clear();
    // The caller gets a copy; later changes do not reach it.
    return devices_;
}

std::optional<DAQDeviceRecord> DAQInfoCache::findById(const GUID& identifier) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = devices_.find(identifier);
    if (found == devices_.end()) return std::nullopt;
    return found->second;
}

std::optional<DAQDeviceRecord> DAQInfoCache::findByAlias(const std::string& alias) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& entry : devices_) {
        // Returns the first match in map order when two devices share an alias.
        if (entry.second.alias == alias) return entry.second;
    }
    return std::nullopt;
}

void DAQInfoCache::teardown() noexcept {
    // The observer is released before the library is closed, so no callback can arrive through a
    // closed library.
    observer_.release();
    library_.close();
    std::lock_guard<std::mutex> lock(mutex_);
    // Swapping with empty containers frees their memory as well as their contents.
    DAQDeviceMap().swap(devices_);
    std::vector<StorageChange>().swap(pending_);
    bindingStatus_.reset();
}

}  // namespace OrvelVudEVIExpert
