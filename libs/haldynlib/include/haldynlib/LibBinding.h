// Loading the platform hardware library "libqv4711hal.so" and binding one of
// its function sets into a function table.
//
// The expert never links against the library: the objects that need it load
// it at run time and bind its C functions one by one, by name. A missing
// function is not an error at binding time; it only leaves that function
// unavailable, and the session proxies refuse the operations that need it.
// The library is never closed: once loaded it stays for the process.
#ifndef HALDYNLIB_LIBBINDING_H
#define HALDYNLIB_LIBBINDING_H

#include <qverr/status.h>

#include <dlfcn.h>

#include <cstddef>

namespace haldynlib {

// The file name the library is loaded by (found through the loader's search
// path, never through a path built from outside input).
constexpr char kLibraryName[] = "libqv4711hal.so";
// Immediate binding, symbols visible to libraries loaded later.
constexpr int kLoadFlags = RTLD_NOW | RTLD_GLOBAL;
static_assert(kLoadFlags == 0x102, "the library is loaded with RTLD_NOW | RTLD_GLOBAL");

// Room for one formatted symbol name.
constexpr std::size_t kSymbolNameSize = 256;

// Loads `fileName` with kLoadFlags through qvdynlib::load. Returns the handle,
// or null with -52005 and the loader's message in `status` (nothing is tried
// when `status` already holds an error).
void* loadLibrary(qverr::Status& status, const char* fileName = kLibraryName);

// Looks up `names[0..count)` in `library`, in order, storing each address
// (null when missing) at `functions[i]`. Every name is looked up with a fresh
// status, also after an earlier miss, and each outcome is merged into
// `bindingStatus`, which thus keeps the first failure with its payload.
void bindFunctions(void* library, const char* const* names, std::size_t count, void** functions,
                   qverr::Status& bindingStatus) noexcept;

// One bound function set inside the object that owns it. `Table` is one of
// the five table classes (rfplatdynlib::RFPlat, devicehaldynlib::DeviceHAL,
// dataaccesshaldynlib::DataAccessHAL, selfcalhaldynlib::SelfCalHAL,
// orvheaddynlib::orvHead). The owner keeps the binding for its own lifetime;
// proxies made over `table` must not outlive it.
template <typename Table>
struct LibBinding {
    // The handle the set was bound from; never closed by the binding.
    void* library = nullptr;
    // Empty (code 0) when every function was found, else the first miss.
    qverr::Status status;
    Table table;

    // Binds the table from `libraryHandle` (null binds nothing: every
    // function stays unavailable and the status records the first miss).
    explicit LibBinding(void* libraryHandle) noexcept : library(libraryHandle) { table.bind(library, status); }
    LibBinding(const LibBinding&) = delete;
    LibBinding& operator=(const LibBinding&) = delete;
};

}  // namespace haldynlib

#endif
