/*
 * Opens a shared library with dlopen and binds its three plug-in entry points through dlsym,
 * turning each loader failure into std::runtime_error carrying dlerror's text. The constructor
 * owns the handle, and bind closes it itself before throwing, since a constructor that throws
 * never runs the destructor.
 */
#include <zarphost/PluginLibrary.h>

#include <dlfcn.h>

#include <stdexcept>

namespace zarphost {

namespace {

std::string loaderError(const std::string& what) {
    const char* text = dlerror();
    return what + ": " + (text != nullptr ? text : "unknown loader error");
}

template <typename Function>
Function bind(void* handle, const char* name) {
    // Clears any pending loader error, so the text read after a failed dlsym belongs to this
    // lookup and not to an earlier call.
    dlerror();
    void* address = dlsym(handle, name);
    if (address == nullptr) {
        // The message is built before dlclose, which could replace the pending error text.
        const std::string message = loaderError(std::string("missing entry point ") + name);
        dlclose(handle);
        throw std::runtime_error(message);
    }
    return reinterpret_cast<Function>(address);
}

}  // namespace

PluginLibrary::PluginLibrary(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) throw std::runtime_error(loaderError("cannot load " + path));
    initialize_ = bind<Initialize>(handle_, "qvzarp_initializePlugin");
    finalize_ = bind<Finalize>(handle_, "qvzarp_finalizePlugin");
    getInterface_ = bind<GetInterface>(handle_, "qvzarp_getPluginInterface");
}

PluginLibrary::~PluginLibrary() { dlclose(handle_); }

void* PluginLibrary::symbol(const char* name) const noexcept { return dlsym(handle_, name); }

}  // namespace zarphost
