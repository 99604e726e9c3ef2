// Loads arbitrary text as a debug-session configuration file and edits it.
//
// Whatever the text, nothing may crash or leak; a load that fails must leave
// the file exactly as it was; an edited and saved store must load again and
// give back the settings it was given, while a device whose name differs
// only in case keeps its own settings.
#include <jyvudevicommon/debugConfigStorage/DebugConfiguration.h>
#include <qverr/exception.h>

#include <support/FuzzScratch.h>
#include <support/ScratchConfigFile.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

namespace {

using nQVJYVudEVICommon100::DebugConfiguration;
using nQVJYVudEVICommon100::DebugDeviceEntryFactory;
using nQVJYVudEVICommon100::DebugDeviceSettings;

std::string gPath;
LockableFile* gFile = nullptr;

std::string fileContent() { return fuzzsupport::readFile(gPath); }

// Reads whatever the entry holds; odd values may throw.
void readAll(DebugConfiguration& store, const char* name) {
    try {
        auto entry = store.getDevice(name, DebugDeviceSettings{}, false);
        (void)entry->getDebugSessionConfiguration();
        (void)entry->getServerIsOutOfProcess();
    } catch (const std::exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const fuzzsupport::ScratchConfigFile& scratch = fuzzsupport::scratchConfigFile("fuzz_debugconfig", "qv-orvel.config");
    gPath = scratch.path;
    gFile = scratch.file;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::writeFile(gPath, data, size);
    const std::string before(reinterpret_cast<const char*>(data), size);
    const DebugDeviceEntryFactory factory;
    std::optional<std::int32_t> lowerNumber;
    bool lowerFlag = false;
    bool hadLower = false;
    try {
        DebugConfiguration store(*gFile, factory);
        readAll(store, "a");
        readAll(store, "dev");
        // Settings of "a" as they are (and it exists from here on).
        auto lower = store.getDevice("a", DebugDeviceSettings{1, 7, true}, false);
        hadLower = true;
        try {
            lowerNumber = lower->getDebugSessionConfiguration();
        } catch (const std::exception&) {
            hadLower = false;  // a number that cannot be read is not compared
        }
        lowerFlag = lower->getServerIsOutOfProcess();

        store.getDevice("A", DebugDeviceSettings{1, 3, false}, true);
        store.removeDevice("A");
        store.removeDevice("missing");
        store.getDevice("A", DebugDeviceSettings{1, 42, true}, false);
        store.save();
    } catch (const qverr::ExceptionBase&) {
        if (fileContent() != before) {
            std::fprintf(stderr, "a failed load changed the file\n");
            std::abort();
        }
        return 0;
    } catch (const std::exception&) {
        if (fileContent() != before) {
            std::fprintf(stderr, "a failed load changed the file\n");
            std::abort();
        }
        return 0;
    }

    try {
        DebugConfiguration again(*gFile, factory);
        auto upper = again.getDevice("A", DebugDeviceSettings{}, false);
        if (upper->getDebugSessionConfiguration() != 42 || !upper->getServerIsOutOfProcess()) {
            std::fprintf(stderr, "the settings of a new device were not kept\n");
            std::abort();
        }
        auto lower = again.getDevice("a", DebugDeviceSettings{}, false);
        if (hadLower && (lower->getDebugSessionConfiguration() != lowerNumber ||
                         lower->getServerIsOutOfProcess() != lowerFlag)) {
            std::fprintf(stderr, "removing \"A\" changed \"a\"\n");
            std::abort();
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "a saved store does not load again: %s\n", error.what());
        std::abort();
    } catch (const qverr::ExceptionBase& error) {
        std::fprintf(stderr, "a saved store does not load again: %s\n", error.what());
        std::abort();
    }
    return 0;
}
