// What an FPGA-driver host does with a simulated-device plug-in library:
// load it, bind its three entry points, and end the load again.
#ifndef ZARPHOST_PLUGINLIBRARY_H
#define ZARPHOST_PLUGINLIBRARY_H

#include <qvzarp/devicelist.h>

#include <cstdint>
#include <string>

namespace zarphost {

class PluginLibrary {
  public:
    using Initialize = std::int32_t (*)();
    using Finalize = std::int32_t (*)();
    using GetInterface = std::int32_t (*)(std::int32_t version, qvzarp::IDeviceList** out);

    // Loads the library at `path` (resolving every symbol now, keeping its
    // symbols to itself) and binds the three entry points. Throws
    // std::runtime_error with the loader's text when the library cannot be
    // loaded or lacks an entry point.
    explicit PluginLibrary(const std::string& path);
    // Unloads the library.
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    std::int32_t initialize() const { return initialize_(); }
    std::int32_t finalize() const { return finalize_(); }
    std::int32_t getInterface(std::int32_t version, qvzarp::IDeviceList** out) const {
        return getInterface_(version, out);
    }

    // Another exported symbol of the library, or null.
    void* symbol(const char* name) const noexcept;

  private:
    void* handle_;
    Initialize initialize_;
    Finalize finalize_;
    GetInterface getInterface_;
};

}  // namespace zarphost

#endif
