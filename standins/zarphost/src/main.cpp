// zarphost: loads a simulated-device plug-in library the way an FPGA-driver
// host does, lists its devices and finalises it.
//
//     zarphost PLUGIN
//
// Prints one line per device: id, name (the device token), alias and the
// model name its sessions report. Exits with 1 when a step fails.
#include <qvapal/standardOutput.h>
#include <qvzarp/devicelist.h>
#include <qvzarp/fpgasessiontraditional.h>
#include <zarphost/PluginLibrary.h>

#include <cinttypes>
#include <cstdio>
#include <exception>
#include <string>

namespace {

// The model name the device's sessions report; false (said on standard
// error, with `model` "?") where a session or the attribute fails.
bool modelOf(qvzarp::IDevice& device, std::string& model) {
    // Set first so that every failure path leaves the "?" placeholder for the printed line.
    model = "?";
    nQVAPALS100::tStatus status;
    qvzarp::IFpgaSession180* session = device.openSession(0, status);
    if (session == nullptr) {
        std::fprintf(stderr, "zarphost: %s: no session (%" PRId64 ")\n", device.getName(), status.code);
        return false;
    }
    // Opened on the session, so it is released before the session.
    qvzarp::IFpgaSessionTraditional* attributes = session->openTraditionalSession(0, status);
    bool read = false;
    if (attributes == nullptr) {
        std::fprintf(stderr, "zarphost: %s: no traditional session (%" PRId64 ")\n", device.getName(),
                     status.code);
    } else {
        char buffer[128];
        std::int32_t length = 0;
        attributes->getStringAttribute(qvzarp::kStringAttributeModelName, buffer, sizeof buffer, &length, status);
        // Success is judged by the status code alone; the buffer is then taken as a C string.
        read = status.code == 0;
        if (read)
            model = buffer;
        else
            std::fprintf(stderr, "zarphost: %s: model name not read (%" PRId64 ")\n", device.getName(),
                         status.code);
        attributes->release();
    }
    session->release();
    return read;
}

// Exceptions from loading or binding reach the catch in runCommandLine. When initialisation fails,
// the function returns without finalising. Once the function returns, the library is unloaded by
// the PluginLibrary destructor.
int run(const char* path) {
    zarphost::PluginLibrary plugin(path);
    const std::int32_t initialized = plugin.initialize();
    if (initialized != 0) {
        std::fprintf(stderr, "zarphost: initialisation failed with %" PRId32 "\n", initialized);
        return 1;
    }
    int result = 0;
    qvzarp::IDeviceList* list = nullptr;
    const std::int32_t got = plugin.getInterface(0, &list);
    // A zero result with a null list is also treated as a failure.
    if (got != 0 || list == nullptr) {
        std::fprintf(stderr, "zarphost: no device list (%" PRId32 ")\n", got);
        result = 1;
    } else {
        nQVAPALS100::tStatus status;
        list->refresh(status);
        // A failed refresh sets the exit status but does not stop the loop, which still prints
        // whatever getCount reports.
        if (status.code != 0) {
            std::fprintf(stderr, "zarphost: refresh failed with %" PRId64 " (%s:%" PRIu64 ")\n", status.code,
                         status.file, status.line);
            result = 1;
        }
        for (std::uint32_t i = 0; i < list->getCount(); ++i) {
            qvzarp::IDevice* device = list->getDevice(i);
            std::string model;
            // A device whose model cannot be read is still printed, with "?" as its model, but
            // makes the exit status 1.
            if (!modelOf(*device, model)) result = 1;
            // The id is printed as eight hex digits, so an id of 0xF0020000 prints as 0xF0020000.
            std::printf("0x%08" PRIX32 "  %s  %s  %s\n", static_cast<std::uint32_t>(device->getId()),
                        device->getName(), device->getAlias(), model.c_str());
        }
        // The list is released before finalize is called.
        list->release();
    }
    // Reached after any successful initialisation, whether or not the listing worked.
    const std::int32_t finalized = plugin.finalize();
    if (finalized != 0) {
        std::fprintf(stderr, "zarphost: finalisation failed with %" PRId32 "\n", finalized);
        result = 1;
    }
    return result;
}

void usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: zarphost PLUGIN\n"
                 "  Loads the simulated-device plug-in library PLUGIN as an FPGA-driver host\n"
                 "  does and prints one line per device: id, name, alias and model.\n"
                 "  Exit status: 0 when every step worked; 1 when a step failed (named on\n"
                 "  standard error); 2 for a wrong command line.\n");
}

int misuse(const std::string& what) {
    std::fprintf(stderr, "zarphost: %s\n", what.c_str());
    usage(stderr);
    return 2;
}

// The tool's work; returns its exit status before standard output is checked.
int runCommandLine(int argc, char** argv) {
    const char* plugin = nullptr;
    // A help option stops parsing only when it comes before any misuse. Any argument starting with
    // '-', including a lone "-", is treated as an option, so such a path cannot be named. An empty
    // argument is taken as the path.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        }
        if (!arg.empty() && arg[0] == '-') return misuse("unknown option " + arg);
        if (plugin != nullptr) return misuse("one plug-in only; also given " + arg);
        plugin = argv[i];
    }
    if (plugin == nullptr) return misuse("no plug-in library given");
    // Load and entry-point failures from PluginLibrary end here with exit status 1.
    try {
        return run(plugin);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zarphost: %s\n", error.what());
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The tool's status goes to qvapal::closeStandardOutput with the tool's name, and its return
    // value becomes the process's exit status.
    return qvapal::closeStandardOutput("zarphost", runCommandLine(argc, argv));
}
