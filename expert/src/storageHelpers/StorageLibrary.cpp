/*
 * Loads a storage library at run time and binds five of its entry points to function pointers, or
 * to local stubs when no library is bound. Construction and close bind the stubs. bind closes any
 * earlier library, loads the new one and looks up every symbol through one shared status. If that
 * status ends in error, it rebinds all the stubs. The wrapper methods forward each call through
 * whichever pointers are bound. A field-by-field GUID ordering is defined alongside.
 */
#include <orvelexpert/storageHelpers/StorageLibrary.h>

#include <qvdynlib/dynload.h>

#include <dlfcn.h>

namespace OrvelVudEVIExpert {

namespace {

// RTLD_NOW resolves every symbol at load time, so unresolved dependencies fail in load and not at
// a later call. RTLD_GLOBAL makes the library's symbols available to libraries loaded afterwards.
constexpr int kLoadFlags = RTLD_NOW | RTLD_GLOBAL;
// Code every query stub returns, so callers see a failure rather than a crash when no library is
// bound.
constexpr std::int32_t kResourceNotFound = -52006;
// The leading text of every query.
constexpr char kNoText[] = "";

extern "C" {
// Stubs with C linkage matching the library's signatures; they ignore every argument.
std::int32_t fallbackGetDevicesByPID(const char*, std::uint32_t, GUID*, std::uint32_t*) { return kResourceNotFound; }
std::int32_t fallbackGetDeviceAlias(const char*, GUID, char*, std::uint32_t) { return kResourceNotFound; }
std::int32_t fallbackGetIsNotPresentStatus(const char*, GUID, bool*) { return kResourceNotFound; }
void* fallbackRegisterObserver(StradaStorageChangeCallback, void*, void*, void*, std::uint32_t) { return nullptr; }
void fallbackReleaseObserver(void*) {}
}

// Casts the symbol's address to the pointer's function type. All five lookups in bind share one
// status, which bind checks once afterwards.
template <typename Pointer>
void lookUp(void* library, const char* name, Pointer& pointer, qverr::Status& status) {
    // With an error already in the status the lookup does nothing.
    pointer = reinterpret_cast<Pointer>(qvdynlib::getSymbol(library, name, status));
}

}  // namespace

// Compares Data1, then Data2, then Data3, then the eight Data4 bytes in order, and the first
// differing field decides. For example, Data1 1 against 2 gives true whatever follows. Equal GUIDs
// compare false both ways, which makes this a strict weak ordering.
bool DeviceIdentifierLess::operator()(const GUID& a, const GUID& b) const noexcept {
    if (a.Data1 != b.Data1) return a.Data1 < b.Data1;
    if (a.Data2 != b.Data2) return a.Data2 < b.Data2;
    if (a.Data3 != b.Data3) return a.Data3 < b.Data3;
    for (int i = 0; i < 8; ++i) {
        if (a.Data4[i] != b.Data4[i]) return a.Data4[i] < b.Data4[i];
    }
    return false;
}

// Binding the stubs first makes every wrapper callable before bind is ever called.
StorageLibrary::StorageLibrary() noexcept { bindFallbacks(); }

StorageLibrary::~StorageLibrary() { close(); }

void StorageLibrary::bindFallbacks() noexcept {
    getDevicesByPID_ = &fallbackGetDevicesByPID;
    getDeviceAlias_ = &fallbackGetDeviceAlias;
    getIsNotPresentStatus_ = &fallbackGetIsNotPresentStatus;
    registerObserver_ = &fallbackRegisterObserver;
    releaseObserver_ = &fallbackReleaseObserver;
}

// Closing first means rebinding unloads any earlier library before loading the next. When load
// returns null, the lookups are skipped and the pointers keep the stubs that close bound.
void StorageLibrary::bind(qverr::Status& status, const char* libraryFile) noexcept {
    close();
    status_ = &status;
    library_ = qvdynlib::load(libraryFile, kLoadFlags, status);
    if (library_ != nullptr) {
        lookUp(library_, "StradaStorage_getDevicesByPID", getDevicesByPID_, status);
        lookUp(library_, "StradaStorage_getDeviceAlias", getDeviceAlias_, status);
        lookUp(library_, "StradaStorage_getIsNotPresentStatus", getIsNotPresentStatus_, status);
        lookUp(library_, "DAQStorageObserver_registerObserver", registerObserver_, status);
        lookUp(library_, "DAQStorageObserver_releaseObserver", releaseObserver_, status);
    }
    // Also the functions that were found: the library is used whole or not
    // at all.
    if (status.isError()) bindFallbacks();
}

// The stubs are bound before the library is unloaded, so no pointer is left aimed into unmapped
// code.
void StorageLibrary::close() noexcept {
    bindFallbacks();
    if (library_ != nullptr) qvdynlib::close(library_);
    library_ = nullptr;
}

// The return value is the library's result code, or the stub's not-found code when nothing is
// bound.
std::int32_t StorageLibrary::getDevicesByPID(std::uint32_t productId, GUID* ids, std::uint32_t& count) const {
    return getDevicesByPID_(kNoText, productId, ids, &count);
}

std::int32_t StorageLibrary::getDeviceAlias(const GUID& id, char* alias, std::uint32_t size) const {
    return getDeviceAlias_(kNoText, id, alias, size);
}

std::int32_t StorageLibrary::getIsNotPresentStatus(const GUID& id, bool& notPresent) const {
    return getIsNotPresentStatus_(kNoText, id, &notPresent);
}

// Forwards all five arguments unchanged; with the stub bound the handle is null.
void* StorageLibrary::registerObserver(StradaStorageChangeCallback callback, void* itemCache,
                                       void* notificationHandler, void* observer, std::uint32_t productId) const {
    return registerObserver_(callback, itemCache, notificationHandler, observer, productId);
}

void StorageLibrary::releaseObserver(void* handle) const { releaseObserver_(handle); }

}  // namespace OrvelVudEVIExpert
