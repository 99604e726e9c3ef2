// Fixtures of the expert-object tests: the configuration directories below
// the (relocated) standard shared-state directory, fixture driver and device
// trees, and what the process runs (threads by name, open descriptors).
#ifndef ORVELEXPERT_TESTS_ORVELVUDEVIEXPERTTESTSUPPORT_H
#define ORVELEXPERT_TESTS_ORVELVUDEVIEXPERTTESTSUPPORT_H

#include "TestSupport.h"

#include <orvelexpert/ConfigurationSources.h>
#include <orvelexpert/OrvelVudEVIExpert.h>
#include <orvelexpert/PropertyTags.h>

#include <qvsysq/stdpath_util.h>
#include <vudevicpp/hresultexception.h>
#include <vudevicpp/propertybag.h>
#include <vudevicpp/propertybaghandle.h>

#include <dirent.h>

#include <cstdint>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>

namespace orvelexperttest {

// Entries of a /proc directory, "." and ".." left out.
inline std::size_t countEntries(const char* directory) {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        (void)entry;
        ++count;
    }
    return count;
}

inline std::size_t threadCount() { return countEntries("/proc/self/task"); }

// The thread count to come back to. A sanitizer runtime starts a helper
// thread of its own with the first thread the process creates: let that
// happen before the count is taken.
inline std::size_t baselineThreadCount() {
    std::thread([] {}).join();
    return threadCount();
}
inline std::size_t descriptorCount() { return countEntries("/proc/self/fd"); }

// A creation request of the product's own vendor.
inline vudevicpp::PropertyBagHandle request(const std::string& model, const std::string& parent,
                                            std::int32_t port) {
    vudevicpp::PropertyBagHandle bag = newBag();
    bag.setString(OrvelVudEVIExpert::kTagModel, model);
    bag.setBool(OrvelVudEVIExpert::kTagSimulated, true);
    bag.setString(OrvelVudEVIExpert::kTagVendor, "Tavrix");
    bag.setString(OrvelVudEVIExpert::kTagParentOrChassis, parent);
    bag.setInt(OrvelVudEVIExpert::kTagSlotOrPort, port);
    return bag;
}

// The thread count once it has come back to `expected`, or after two seconds
// the count as it is. A joined thread wakes its joiner before the kernel
// takes it out of /proc/self/task, so on a loaded machine a count read right
// after the join can still include it.
inline std::size_t threadCountSettlingAt(std::size_t expected) {
    for (int wait = 0; wait < 200 && threadCount() != expected; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return threadCount();
}

// How many threads of the process carry each name (as the system shows it).
inline std::map<std::string, int> threadNames() {
    std::map<std::string, int> names;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name = readFile(entry.path().string() + "/comm");
        if (!name.empty() && name.back() == '\n') name.pop_back();
        ++names[name];
    }
    return names;
}

// The names threads started since `before`, with how many of each.
inline std::map<std::string, int> threadsAdded(const std::map<std::string, int>& before) {
    std::map<std::string, int> added;
    for (const auto& entry : threadNames()) {
        const auto old = before.find(entry.first);
        const int count = entry.second - (old != before.end() ? old->second : 0);
        if (count != 0) added[entry.first] = count;
    }
    return added;
}

// The member of the main configuration for a simulated IF module, holding
// what the expert stores when it creates one, in its order (a test compares
// the two).
inline std::string simulatedModuleMember(const std::string& token, const std::string& alias,
                                         const std::string& uuid, int slot = 2) {
    const std::string notSpecified = R"("<Not Specified>")";
    return "\"" + token + R"(": {"serial_number": "", "simulated": true, "device_id": 15761, )" +
           R"("subsystem_id": 19972, "pxi_chassis_number": 1, "pxi_slot_number": )" + std::to_string(slot) +
           R"(, "alias": ")" + alias +
           R"(", "debug_session_configuration": 1, "debug_session_server_is_out_of_process": false, )" +
           R"("associated_lo": )" + notSpecified + R"(, "associated_lo2": )" + notSpecified +
           R"(, "associated_baseband": )" + notSpecified + R"(, "refclk_source": )" + notSpecified +
           R"(, "associated_aux": )" + notSpecified + R"(, "uuid": ")" + uuid + "\"}";
}

// The member of a simulated radio head (0x4E05) or RF switch (0x4E06) in its
// configuration, as the expert stores it when it creates one.
inline std::string simulatedAccessoryMember(const std::string& token, const std::string& alias,
                                            const std::string& parent, int port, std::uint32_t productId) {
    return "\"" + token + R"(": {"simulated": true, "parentItemName": ")" + parent +
           R"(", "pxi_slot_number": )" + std::to_string(port) + R"(, "alias": ")" + alias +
           R"(", "subsystem_id": )" + std::to_string(productId) + "}";
}

// The expert's directories below the standard shared-state directory,
// emptied at the start, and empty fixture driver and device trees.
class ExpertTree {
  public:
    ExpertTree() : sharedStateDir_(qvsysq::getSharedStateDir()) {
        std::filesystem::remove_all(OrvelVudEVIExpert::mainDirectory(sharedStateDir_));
        std::filesystem::create_directories(OrvelVudEVIExpert::headDirectory(sharedStateDir_));
        std::filesystem::create_directories(OrvelVudEVIExpert::switchDirectory(sharedStateDir_));
        std::filesystem::create_directories(root_.path() + "/driver");
        std::filesystem::create_directories(root_.path() + "/dev/qv");
        locations_.driverRoot = root_.path() + "/driver/";
        locations_.deviceDirectory = root_.path() + "/dev/qv";
    }
    const OrvelVudEVIExpert::ExpertLocations& locations() const { return locations_; }
    std::string mainFile() const { return OrvelVudEVIExpert::productConfigurationFile(sharedStateDir_); }
    std::string headFile() const { return OrvelVudEVIExpert::simulatedHeadFile(sharedStateDir_); }
    std::string switchFile() const { return OrvelVudEVIExpert::simulatedSwitchFile(sharedStateDir_); }
    std::string headDirectory() const { return OrvelVudEVIExpert::headDirectory(sharedStateDir_); }

  private:
    TempRoot root_;
    std::string sharedStateDir_;
    OrvelVudEVIExpert::ExpertLocations locations_;
};

}  // namespace orvelexperttest

#endif
