// Owners of a loaded library.
#ifndef QVDYNLIB_AUTOLIB_H
#define QVDYNLIB_AUTOLIB_H

#include <qvdynlib/dynload.h>
#include <qverr/status.h>

#include <utility>

namespace qvdynlib {

// Holds one library handle, null when the library is not loaded, and closes
// a non-null handle when destroyed.
class AutoLib {
public:
    AutoLib() noexcept = default;
    // Takes ownership of `library` (may be null).
    explicit AutoLib(void* library) noexcept : library_(library) {}
    // Loads `path` with `flags` (see qvdynlib::load); a failure leaves the
    // handle null and the error in `status`.
    AutoLib(const char* path, int flags, qverr::Status& status) : library_(load(path, flags, status)) {}
    ~AutoLib() {
        if (library_ != nullptr) close(library_);
    }

    AutoLib(const AutoLib&) = delete;
    AutoLib& operator=(const AutoLib&) = delete;

    void* getLibraryHandle() const noexcept { return library_; }
    bool isLoaded() const noexcept { return library_ != nullptr; }

private:
    void* library_ = nullptr;
};

// A polymorphic owner of one loaded library and of the function table bound
// from it. The table is default-constructed (every function missing); the
// owner binds it, for example with getSymbol over formatSymbolName names.
// Destroying the owner closes a non-null handle, after the table is gone.
template <typename Interface>
class AutoLibWithInterface : private AutoLib {
public:
    AutoLibWithInterface() = default;
    explicit AutoLibWithInterface(void* library) : AutoLib(library) {}
    AutoLibWithInterface(const char* path, int flags, qverr::Status& status) : AutoLib(path, flags, status) {}
    virtual ~AutoLibWithInterface() = default;

    using AutoLib::getLibraryHandle;
    using AutoLib::isLoaded;

    Interface& getInterface() noexcept { return interface_; }
    const Interface& getInterface() const noexcept { return interface_; }
    Interface* operator->() noexcept { return &interface_; }
    const Interface* operator->() const noexcept { return &interface_; }

private:
    Interface interface_{};
};

}  // namespace qvdynlib

#endif
