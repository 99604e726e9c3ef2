// Fixtures of the accessory and item-factory tests. The program runs with
// the standard shared-state directory moved into a fresh root (see the
// relocated main), so the production paths of the configuration files are
// used as they stand. The platform hardware library is the stand-in.
#ifndef ORVELEXPERT_TESTS_ACCESSORYTESTSUPPORT_H
#define ORVELEXPERT_TESTS_ACCESSORYTESTSUPPORT_H

#include "TestSupport.h"

#include <orvelexpert/ConfigurationSources.h>
#include <orvelexpert/SimAccessoryConfiguration.h>
#include <orvelexpert/SimulatedAccessoryConfiguration.h>

#include <kzsys/kzsys.h>
#include <qv4711halsim.h>
#include <qverr/exception.h>
#include <qvjsonconfig/SynchronizedConfiguration.h>
#include <qvjsonlh/cJSONUtils.h>
#include <qvsysq/stdpath_util.h>
#include <vudevicpp/hresultexception.h>
#include <vudevicpp/item.h>
#include <vudevicpp/propertybag.h>
#include <vudevicpp/propertybaghandle.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace accessorytest {

constexpr const char* kHeadModel = OrvelVudEVIExpert::kSimulatedHeadModel;
constexpr const char* kSwitchModel = OrvelVudEVIExpert::kSimulatedSwitchModel;

using orvelexperttest::configuration;
using orvelexperttest::newBag;
using orvelexperttest::readFile;
using orvelexperttest::thrownCode;
using orvelexperttest::thrownHResult;
using orvelexperttest::writeFile;

// Stored attributes of a simulated accessory entry.
inline std::string simulatedEntry(const std::string& token, const std::string& alias, std::uint32_t productId,
                                  int slot, const std::string& parent) {
    return "\"" + token + R"(": {"simulated": true, "parentItemName": ")" + parent + R"(", "pxi_slot_number": )" +
           std::to_string(slot) + R"(, "alias": ")" + alias + R"(", "subsystem_id": )" + std::to_string(productId) +
           "}";
}

// Stored attributes of an IF module; the test provider turns the
// "interface_path" and "is_present" members into runtime attributes, as the
// driver's device source would.
inline std::string moduleEntry(const std::string& token, const std::string& interfacePath,
                               std::uint32_t productId = 0x4E04) {
    return "\"" + token + R"(": {"subsystem_id": )" + std::to_string(productId) + R"(, "interface_path": ")" +
           interfacePath + R"(", "is_present": true})";
}

class RuntimeFromStored final : public qvjsonconfig::AttributeProviderInterface {
  public:
    void provide(const qvjsonconfig::DeviceIteratorInterface*, const qvjsonconfig::ConfigurationData&,
                 cJSON* stored, cJSON* runtime) override {
        for (const char* key : {"interface_path", "is_present"}) {
            const cJSON* value = cJSON_GetObjectItemCaseSensitive(stored, key);
            if (value != nullptr && cJSON_GetObjectItemCaseSensitive(runtime, key) == nullptr) {
                cJSON_AddItemToObject(runtime, key, cJSON_Duplicate(value, 1));
            }
        }
    }
};

// The shared-state tree of one test: the main directory and the two
// simulated-accessory directories, emptied at the start.
class StateTree {
  public:
    StateTree() : sharedStateDir_(qvsysq::getSharedStateDir()) {
        std::filesystem::remove_all(OrvelVudEVIExpert::mainDirectory(sharedStateDir_));
        std::filesystem::create_directories(std::filesystem::path(headFile()).parent_path());
        std::filesystem::create_directories(std::filesystem::path(switchFile()).parent_path());
    }
    std::string mainFile() const { return OrvelVudEVIExpert::productConfigurationFile(sharedStateDir_); }
    std::string headFile() const { return OrvelVudEVIExpert::simulatedHeadFile(sharedStateDir_); }
    std::string switchFile() const {
        return OrvelVudEVIExpert::simulatedSwitchFile(sharedStateDir_);
    }

  private:
    std::string sharedStateDir_;
};

// The expert's three long-lived configurations over the files of a tree.
class Configurations {
  public:
    // The members of "devices" of each file.
    Configurations(const StateTree& tree, const std::string& moduleEntries, const std::string& headEntries,
                   const std::string& switchEntries) {
        writeFile(tree.mainFile(), configuration(moduleEntries));
        writeFile(tree.headFile(), configuration(headEntries));
        writeFile(tree.switchFile(), configuration(switchEntries));
        mainFile_ = std::make_unique<LockableFile>(tree.mainFile().c_str(), true);
        main_ = std::make_unique<qvjsonconfig::SynchronizedConfiguration>(*mainFile_, nullptr, provider_);
        const std::string root = qvsysq::getSharedStateDir();
        heads_ = std::make_unique<OrvelVudEVIExpert::SimulatedAccessoryConfiguration>(kHeadModel, root);
        switches_ = std::make_unique<OrvelVudEVIExpert::SimulatedAccessoryConfiguration>(kSwitchModel, root);
        main = main_.get();
        heads = &heads_->configuration();
        switches = &switches_->configuration();
    }

  private:
    RuntimeFromStored provider_;
    std::unique_ptr<LockableFile> mainFile_;
    std::unique_ptr<qvjsonconfig::SynchronizedConfiguration> main_;
    std::unique_ptr<OrvelVudEVIExpert::SimulatedAccessoryConfiguration> heads_, switches_;

  public:
    qvjsonconfig::SynchronizedConfiguration* main;
    qvjsonconfig::SynchronizedConfiguration* heads;
    qvjsonconfig::SynchronizedConfiguration* switches;
};

inline vudevicpp::PropertyBagHandle bagOf(vudevicpp::Item& item) {
    return vudevicpp::PropertyBagHandle::attach(item.getPropertyBag());
}

inline bool has(const vudevicpp::PropertyBagHandle& bag, std::uint32_t tag) { return bag->HasTag(tag) == S_OK; }

inline kzSysAttrTimestampUTC stamp(const vudevicpp::PropertyBagHandle& bag, std::uint32_t tag) {
    kzSysAttrTimestampUTC value{};
    EXPECT_EQ(bag->GetTimestamp(tag, &value), S_OK) << std::hex << tag;
    return value;
}

inline double number(const vudevicpp::PropertyBagHandle& bag, std::uint32_t tag) {
    double value = 0;
    EXPECT_EQ(bag->GetDouble(tag, &value), S_OK) << std::hex << tag;
    return value;
}


// Hardware stand-in reset per test; no session may stay open.
class HardwareTest : public ::testing::Test {
  protected:
    void SetUp() override { qv4711halsim_reset(); }
    void TearDown() override { EXPECT_EQ(qv4711halsim_openSessions(), 0u); }
};

}  // namespace accessorytest

#endif
