// The expert's copy of what the acquisition driver's storage library knows
// about the devices of one product id (the LO source modules), and the
// observer through which the library reports changes.
//
//     cache.init(&itemCache, &handler, 0x4E01);  // binds the library, never throws
//     cache.registerObserver();                   // FailException without a handle
//     cache.rebuild();                            // fills the map once
//     DAQDeviceMap now = cache.getDevices();      // applies what was reported meanwhile
//     cache.teardown();                           // no callback runs after this
//
// The observer's callback runs on the library's thread: it records the
// reported identifiers in arrival order and tells the item cache and the
// host that the IF-module items taking an LO association changed; it never
// touches the map. getDevices applies the recorded changes, in the order
// they arrived, before it copies the map out.
//
// Locks: the cache mutex, then the observer's (only while getDevices takes
// the recorded changes). The callback takes only the observer's mutex, and
// calls the item cache, items and handler without it.
#ifndef ORVELEXPERT_STORAGEHELPERS_DAQINFOCACHE_H
#define ORVELEXPERT_STORAGEHELPERS_DAQINFOCACHE_H

#include <orvelexpert/storageHelpers/StorageLibrary.h>
#include <qverr/status.h>
#include <vudevicpp/itemcache.h>
#include <vudevicpp/notificationhandler.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace OrvelVudEVIExpert {

// One device of the storage library.
struct DAQDeviceRecord {
    GUID identifier;
    std::string alias;        // the library's bytes up to the first NUL, at most 256
    std::uint32_t productId;  // the cache's product id
    bool present;
};

typedef std::map<GUID, DAQDeviceRecord, DeviceIdentifierLess> DAQDeviceMap;

// One identifier as a change notification reported it. An identifier in
// both the added and the removed list of one notification is
// kRemovedAndAdded: the lists carry no order, but a known device can only
// have been removed first and an unknown one only added first.
struct StorageChange {
    enum Kind { kAdded, kChanged, kRemoved, kRemovedAndAdded };
    Kind kind;
    GUID identifier;
};

class StradaObserver {
  public:
    // Raise site of a registration without a handle.
    static constexpr char kSourceFile[] = "StradaObserver";
    static constexpr std::int32_t kLineNoHandle = 54;

    StradaObserver() = default;
    StradaObserver(const StradaObserver&) = delete;
    StradaObserver& operator=(const StradaObserver&) = delete;

    // Borrows the item cache, handler and library; no handle, nothing
    // received.
    void init(vudevicpp::ItemCacheInterface* itemCache, vudevicpp::NotificationHandler* handler,
              StorageLibrary* library, std::uint32_t productId) noexcept;
    // Registers storageChanged with the library; vudevicpp::FailException
    // (StradaObserver, line 54) when no handle is returned.
    void registerObserver();
    // Passes the handle (also a null one) to the library's release and
    // forgets what was received. Never throws.
    void release() noexcept;
    bool isRegistered() const noexcept { return handle_ != nullptr; }

    // Moves what was received since the last call onto the end of `out`.
    void takeReceived(std::vector<StorageChange>& out);

    // The change callback (see StradaStorageChangeCallback). Lets nothing
    // escape into the library's thread.
    static void storageChanged(void* itemCache, void* notificationHandler, void* observer, const GUID* added,
                               const GUID* changed, const GUID* removed, std::uint32_t addedCount,
                               std::uint32_t changedCount, std::uint32_t removedCount) noexcept;

  private:
    void record(const GUID* added, const GUID* changed, const GUID* removed, std::uint32_t addedCount,
                std::uint32_t changedCount, std::uint32_t removedCount);

    vudevicpp::ItemCacheInterface* itemCache_ = nullptr;
    vudevicpp::NotificationHandler* handler_ = nullptr;
    StorageLibrary* library_ = nullptr;
    void* handle_ = nullptr;
    std::uint32_t productId_ = 0;
    std::mutex mutex_;
    std::vector<StorageChange> received_;  // under mutex_, in arrival order
};

class DAQInfoCache {
  public:
    // Raise sites of rebuild.
    static constexpr char kSourceFile[] = "DAQInfoCache";
    static constexpr std::int32_t kLineSecondQuery = 38;
    static constexpr std::int32_t kLineFirstQuery = 44;
    static constexpr std::int32_t kLineDeviceQuery = 53;
    // Capacity of the first device query.
    static constexpr std::uint32_t kInitialCapacity = 256;

    DAQInfoCache() = default;
    // Tears down what is left.
    ~DAQInfoCache();
    DAQInfoCache(const DAQInfoCache&) = delete;
    DAQInfoCache& operator=(const DAQInfoCache&) = delete;

    // Empties everything, binds the storage library (libraryFile: the
    // production name, or another build of it for tests) and prepares the
    // observer. Returns the binding's status code (negative: fallbacks
    // bound). Never throws.
    std::int32_t init(vudevicpp::ItemCacheInterface* itemCache, vudevicpp::NotificationHandler* handler,
                      std::uint32_t productId, const char* libraryFile = kStorageLibraryName) noexcept;

    // See StradaObserver::registerObserver.
    void registerObserver();
    // Fills the map from the library's device listing (nothing when the
    // binding failed). vudevicpp::FailException at "DAQInfoCache" line 44
    // (first listing), 38 (second listing) or 53 (alias or presence of one
    // device); what was inserted before stays.
    void rebuild();
    // Applies the recorded changes in arrival order and returns a copy of
    // the map. A device whose alias or presence cannot be read is passed
    // over.
    DAQDeviceMap getDevices();
    // The current map's record (recorded changes not applied), or nothing.
    std::optional<DAQDeviceRecord> findById(const GUID& identifier) const;
    // The first record in identifier order whose alias is exactly `alias`.
    std::optional<DAQDeviceRecord> findByAlias(const std::string& alias) const;

    // Releases the observer (no callback runs once this returns), closes
    // the library when it was loaded and empties everything. Never throws.
    void teardown() noexcept;

    const qverr::Status& bindingStatus() const noexcept { return bindingStatus_; }
    std::uint32_t productId() const noexcept { return productId_; }

  private:
    // Alias and presence of one device; false when either query fails.
    bool query(const GUID& identifier, DAQDeviceRecord& record) const;
    void apply(const StorageChange& change);

    qverr::Status bindingStatus_;
    DAQDeviceMap devices_;                 // under mutex_
    std::vector<StorageChange> pending_;   // under mutex_
    mutable std::mutex mutex_;
    StorageLibrary library_;
    StradaObserver observer_;
    std::uint32_t productId_ = 0;
};

}  // namespace OrvelVudEVIExpert

#endif  // ORVELEXPERT_STORAGEHELPERS_DAQINFOCACHE_H
