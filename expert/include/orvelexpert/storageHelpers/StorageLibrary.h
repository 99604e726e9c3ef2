// The acquisition driver's storage library "libquovasaccessor.so", loaded and
// bound at run time.
//
// When the library cannot be loaded or lacks one of its five functions, all
// five are replaced by fallbacks: the three queries answer -52006, the
// registration gives no handle and the release does nothing. The binding's
// outcome stays in the status given to bind (-52005 with the loader's text).
#ifndef ORVELEXPERT_STORAGEHELPERS_STORAGELIBRARY_H
#define ORVELEXPERT_STORAGEHELPERS_STORAGELIBRARY_H

#include <stradastorage/StradaStorageApi.h>
#include <qverr/status.h>

#include <cstdint>

namespace OrvelVudEVIExpert {

// The file name the library is loaded by (through the loader's search path).
constexpr char kStorageLibraryName[] = "libquovasaccessor.so";
// The size of the alias buffer handed to the library.
constexpr std::uint32_t kStorageAliasSize = 256;

// Identifiers are ordered field by field (32-bit, 16-bit, 16-bit, then the
// eight bytes), each compared as an unsigned number: the first field
// compares as a number, not as its bytes in memory.
struct DeviceIdentifierLess {
    bool operator()(const GUID& a, const GUID& b) const noexcept;
};

class StorageLibrary {
  public:
    // Not loaded; the fallbacks are bound.
    StorageLibrary() noexcept;
    // Closes the library when it is loaded.
    ~StorageLibrary();
    StorageLibrary(const StorageLibrary&) = delete;
    StorageLibrary& operator=(const StorageLibrary&) = delete;

    // Loads libraryFile (RTLD_NOW | RTLD_GLOBAL) and binds the five
    // functions in their order, recording into status, which the binding
    // keeps pointing at; the first failure stops the later lookups. On any
    // failure all five become fallbacks. A library loaded before is closed
    // first. Never throws.
    void bind(qverr::Status& status, const char* libraryFile = kStorageLibraryName) noexcept;
    // Closes a loaded library and binds the fallbacks again.
    void close() noexcept;

    bool isLoaded() const noexcept { return library_ != nullptr; }
    // The status bind reports into; null before the first bind.
    qverr::Status* bindingStatus() const noexcept { return status_; }

    // The library's functions, called with the empty leading text.
    std::int32_t getDevicesByPID(std::uint32_t productId, GUID* ids, std::uint32_t& count) const;
    std::int32_t getDeviceAlias(const GUID& id, char* alias, std::uint32_t size) const;
    std::int32_t getIsNotPresentStatus(const GUID& id, bool& notPresent) const;
    void* registerObserver(StradaStorageChangeCallback callback, void* itemCache, void* notificationHandler,
                           void* observer, std::uint32_t productId) const;
    void releaseObserver(void* handle) const;

  private:
    void bindFallbacks() noexcept;

    qverr::Status* status_ = nullptr;
    void* library_ = nullptr;
    StradaStorage_getDevicesByPID_fn getDevicesByPID_ = nullptr;
    StradaStorage_getDeviceAlias_fn getDeviceAlias_ = nullptr;
    StradaStorage_getIsNotPresentStatus_fn getIsNotPresentStatus_ = nullptr;
    DAQStorageObserver_registerObserver_fn registerObserver_ = nullptr;
    DAQStorageObserver_releaseObserver_fn releaseObserver_ = nullptr;
};

}  // namespace OrvelVudEVIExpert

#endif  // ORVELEXPERT_STORAGEHELPERS_STORAGELIBRARY_H
