// Fixtures of the IF-module item's tests: a fresh shared-state tree with
// the module entries a test writes, the expert's services, and the item made
// over them; IFModuleCalibrationTest is a present module whose
// calibration-information partition the stand-in hardware library holds.
// The program runs with the standard shared-state and system-configuration
// directories moved into a scratch root (see the relocated main).
#ifndef ORVELEXPERT_TESTS_IFMODULETESTSUPPORT_H
#define ORVELEXPERT_TESTS_IFMODULETESTSUPPORT_H

#include "AccessoryTestSupport.h"

#include <orvelexpert/OrvelItemFactory.h>
#include <orvelexpert/t471XItem.h>

#include <calinfoaccessor/CalibrationInfoAccessor.h>
#include <orvelexpert/storageHelpers/AccessorResources.h>
#include <qvrocoapisim.h>
#include <vudevicpp/itemcache.h>
#include <vudevicpp/notificationhandler.h>
#include <vudevicpp/taskqueue.h>

#include "partitionBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ifmoduletest {

using namespace accessorytest;
using OrvelVudEVIExpert::t471XItem;
namespace pb = partitionbuilder;

// kToken and kName pair a token with the item name itemNamesOfTokens gives it: only the first "/"
// becomes "-", so "PCI:a/b-c" becomes "PCI:a-b-c".
constexpr char kPath[] = "/dev/qv/if0";
constexpr char kToken[] = "PCI:a/b-c";
constexpr char kName[] = "PCI:a-b-c";
constexpr char kSimName[] = "{11111111-2222-3333-4444-555555555555}";
// The product id the calibration fixture stores as subsystem_id and hands to the item.
constexpr std::uint32_t kIF = 0x4E03;

// A module entry; `overrides` replace or add stored attributes (JSON values).
inline std::string moduleJson(const std::string& token, std::uint32_t productId, bool simulated,
                              const std::string& path, const std::map<std::string, std::string>& overrides = {}) {
    // Returns one "token": {...} member rather than a whole object. Values are raw JSON text, so a
    // string value carries its own quotes, as in "\"IF1\"", and the path is inserted unescaped.
    std::map<std::string, std::string> attributes = {
        {"subsystem_id", std::to_string(productId)},
        {"simulated", simulated ? "true" : "false"},
        {"alias", "\"IF1\""},
        {"serial_number", "\"S1\""},
        {"pxi_chassis_number", "1"},
        {"pxi_slot_number", "3"},
        {"uuid", "\"{0A0B0C0D-0102-0304-0506-0708090A0B0C}\""},
        {"associated_lo", "\"<Not Specified>\""},
        {"associated_lo2", "\"<Not Specified>\""},
        {"associated_baseband", "\"<Not Specified>\""},
        {"refclk_source", "\"PXI_Clk\""},
        {"associated_aux", "\"aux\""},
        {"interface_path", "\"" + path + "\""},
        {"is_present", "true"},
        {"device_matching_token", "\"qv0\""},
        {"pci_bus", "5"},
        {"pci_device", "1"},
        {"pci_function", "2"},
        {"pci_link_width", "4"},
        {"pci_max_link_width", "8"}};
    // An override replaces the default with the same key or adds a new key; because attributes is
    // a std::map, they are written out sorted by key.
    for (const auto& o : overrides) attributes[o.first] = o.second;
    std::string json = "\"" + token + "\": {";
    for (const auto& a : attributes) {
        // json ends in "{" only before the first pair, so every later pair gets a leading ", ".
        // For example, attributes a=1 and b=2 give "\"T\": {\"a\": 1, \"b\": 2}".
        if (json.back() != '{') json += ", ";
        json += "\"" + a.first + "\": " + a.second;
    }
    return json + "}";
}

// Moves the attributes the driver's device source would give into the
// runtime attributes.
class RuntimeKeys final : public qvjsonconfig::AttributeProviderInterface {
  public:
    // Copies each listed key that stored has into runtime as a deep duplicate that runtime owns. A
    // key runtime already has keeps its value, and a key stored lacks is skipped.
    void provide(const qvjsonconfig::DeviceIteratorInterface*, const qvjsonconfig::ConfigurationData&, cJSON* stored,
                 cJSON* runtime) override {
        for (const char* key : {"interface_path", "is_present", "device_matching_token", "pci_bus", "pci_device",
                                "pci_function", "pci_link_width", "pci_max_link_width"}) {
            const cJSON* value = cJSON_GetObjectItemCaseSensitive(stored, key);
            if (value != nullptr && cJSON_GetObjectItemCaseSensitive(runtime, key) == nullptr) {
                cJSON_AddItemToObject(runtime, key, cJSON_Duplicate(value, 1));
            }
        }
    }
};

// Editing the test's main file with the same provider.
class TestEdit final : public OrvelVudEVIExpert::MainConfigurationEdit {
  public:
    // provider_ and file_ are declared before configuration_, so both exist when configuration_ is
    // built over them; the observer is passed through unchanged.
    TestEdit(const std::string& path, qvjsonconfig::UpdateableInterface* observer)
        : file_(path.c_str(), true), configuration_(file_, nullptr, provider_, observer) {}
    qvjsonconfig::Configuration& configuration() override { return configuration_; }
    qvjsonconfig::AttributeProviderInterface& attributeProvider() override { return provider_; }

  private:
    RuntimeKeys provider_;
    LockableFile file_;
    qvjsonconfig::Configuration configuration_;
};

// Records what reaches the host.
class RecordingSink final : public vudevicpp::NotificationHandler {
  public:
    void notify(std::uint32_t kind, const std::string& name) override { notify(kind, vudevicpp::NameList{name}); }
    void notify(std::uint32_t kind, const vudevicpp::NameList& names) override {
        // Locked because notifications arrive on the task queue's thread while the test reads
        // log().
        std::lock_guard<std::mutex> lock(mutex_);
        log_.emplace_back(kind, names);
    }
    bool hasSink(std::uint32_t, const vudevicpp::NameList&) override { return true; }
    // Returns a copy taken under the lock, so the caller can read it while notifications continue.
    std::vector<std::pair<std::uint32_t, vudevicpp::NameList>> log() {
        std::lock_guard<std::mutex> lock(mutex_);
        return log_;
    }

  private:
    std::mutex mutex_;
    std::vector<std::pair<std::uint32_t, vudevicpp::NameList>> log_;
};

class IFModuleTest : public HardwareTest {
  protected:
    void SetUp() override {
        HardwareTest::SetUp();
        // The simulated library is reset before the identity for kPath is set, so no device state
        // carries over from an earlier test.
        qvrocoapisim_reset();
        qv4711halsim_setIdentity(kPath, nullptr, "S1", "1.2.3", "D", 1);
    }

    // Must be called before makeItem, which reads main_. The three files are written before they
    // are opened, and each LockableFile is created before the configuration built over it.
    void makeConfigurations(const std::string& modules, const std::string& heads = "",
                            const std::string& switches = "") {
        writeFile(tree_.mainFile(), configuration(modules));
        writeFile(tree_.headFile(), configuration(heads));
        writeFile(tree_.switchFile(), configuration(switches));
        mainFile_ = std::make_unique<LockableFile>(tree_.mainFile().c_str(), true);
        headFile_ = std::make_unique<LockableFile>(tree_.headFile().c_str(), true);
        switchFile_ = std::make_unique<LockableFile>(tree_.switchFile().c_str(), true);
        main_ = std::make_unique<qvjsonconfig::SynchronizedConfiguration>(*mainFile_, nullptr, provider_);
        heads_ = std::make_unique<qvjsonconfig::SynchronizedConfiguration>(*headFile_, nullptr, provider_);
        switches_ = std::make_unique<qvjsonconfig::SynchronizedConfiguration>(*switchFile_, nullptr, provider_);
        factory_ = std::make_unique<OrvelVudEVIExpert::OrvelItemFactory>(*main_, *heads_, *switches_, nullptr,
                                                                         &services_);
        cache_ = std::make_unique<vudevicpp::ItemCache>(*factory_);
        // The factory and cache exist only at this point, so services_ is completed after both are
        // made; the factory already holds its address.
        services_.factory = factory_.get();
        services_.cache = cache_.get();
    }

    std::unique_ptr<t471XItem> makeItem(const std::string& name, std::uint32_t productId, const std::string& path,
                                        const OrvelVudEVIExpert::AccessoryMap& accessories = {}) {
        OrvelVudEVIExpert::IFModuleItemArguments arguments;
        arguments.name = name;
        arguments.subsystemId = productId;
        arguments.present = true;
        arguments.mainConfiguration = main_.get();
        arguments.accessorResources = resources_;
        arguments.debugConfigurationPath = OrvelVudEVIExpert::debugConfigurationFile(qvsysq::getSharedStateDir());
        arguments.interfacePath = path;
        arguments.library = OrvelVudEVIExpert::loadHardwareLibrary();
        arguments.services = &services_;
        // The item is given the address of accessories, so the map passed in must stay alive while
        // the item uses it.
        arguments.accessories = &accessories;
        const std::string mainFile = tree_.mainFile();
        // The edit factory captures the file path by value and builds a fresh TestEdit over the
        // main file, with RuntimeKeys, each time the item asks for one.
        return std::make_unique<t471XItem>(arguments, [mainFile](qvjsonconfig::UpdateableInterface* observer) {
            return std::make_unique<TestEdit>(mainFile, observer);
        });
    }

    // Every task queued so far has run, and so have the tasks those queued.
    void drain() {
        // Each round waits for a marker queued behind the work queued so far. Three rounds cover a
        // task that queues a second task, which queues a third; a fourth level would not be waited
        // for.
        for (int round = 0; round < 3; ++round) {
            // The promise is held through a shared_ptr so that Marker stays copyable, because
            // std::promise itself cannot be copied.
            auto done = std::make_shared<std::promise<void>>();
            std::future<void> finished = done->get_future();
            struct Marker {
                std::shared_ptr<std::promise<void>> done;
                void operator()() const { done->set_value(); }
            };
            front_.enqueue(vudevicpp::FunctorTask<Marker>(Marker{done}));
            // Blocks the test until the marker has run.
            finished.wait();
        }
    }

    std::string storedAttribute(const std::string& token, const char* name) {
        // A fresh TestEdit reads the main file as it is on disk rather than through main_.
        TestEdit edit(tree_.mainFile(), nullptr);
        return qvjsonconfig::getEntryString(edit.configuration().data().getEntry(token), name,
                                            qvjsonconfig::kStoredAttributes);
    }

    StateTree tree_;
    RuntimeKeys provider_;
    std::unique_ptr<LockableFile> mainFile_, headFile_, switchFile_;
    std::unique_ptr<qvjsonconfig::SynchronizedConfiguration> main_, heads_, switches_;
    RecordingSink sink_;
    // Declared before async_ and services_, which take it, so it outlives both.
    vudevicpp::AutoTaskQueue front_{std::make_unique<vudevicpp::ThreadedTaskQueue<1>>()};
    vudevicpp::AsyncNotificationHandler async_{sink_, front_};
    // The factory and cache slots stay null until makeConfigurations fills them.
    OrvelVudEVIExpert::ExpertServices services_{&front_, &async_, nullptr, nullptr};
    std::unique_ptr<OrvelVudEVIExpert::OrvelItemFactory> factory_;
    std::unique_ptr<vudevicpp::ItemCache> cache_;
    OrvelVudEVIExpert::AccessorResources* resources_ = nullptr;

  public:
    void TearDown() override {
        // Drains first so no queued task runs against a destroyed cache, and releases the cache
        // before the base teardown.
        drain();
        cache_.reset();
        HardwareTest::TearDown();
    }
};

class IFModuleCalibrationTest : public IFModuleTest {
  protected:
    void SetUp() override {
        IFModuleTest::SetUp();
        // The accessor is added before the item is made, so the item finds it on kPath.
        accessor_ = qv4711halsim_addAccessor(kPath, 0, "");
        makeConfigurations(moduleJson(kToken, kIF, false, kPath));
        item_ = makeItem(kName, kIF, kPath);
    }
    void TearDown() override {
        // The item is released before the base TearDown drains the queue and destroys the cache.
        item_.reset();
        IFModuleTest::TearDown();
    }
    void storeCalibration(const std::string& credential, std::int64_t seconds, std::int32_t interval,
                          bool withDue) {
        std::optional<qv::cmn::AbsTime> due;
        // A due date, when asked for, lies 100 seconds after the calibration time: seconds 1000
        // gives a due time of 1100.
        if (withDue) due = qv::cmn::AbsTime(seconds + 100, 0);
        const pb::Bytes bytes = pb::calibrationInfoPartition(CalInfoAccessor::kCalibrationInfoPartitionId, credential,
                                                             qv::cmn::AbsTime(seconds, 0), interval, due);
        qv4711halsim_setPartition(kPath, accessor_, CalInfoAccessor::kCalibrationInfoPartitionId, bytes.data(),
                                  bytes.size());
    }
    pb::Bytes partition() {
        // The first call, with no buffer, returns the partition's size, which sizes the vector;
        // the second call copies the bytes into it.
        pb::Bytes bytes(qv4711halsim_getPartition(kPath, accessor_, CalInfoAccessor::kCalibrationInfoPartitionId,
                                                  nullptr, 0));
        qv4711halsim_getPartition(kPath, accessor_, CalInfoAccessor::kCalibrationInfoPartitionId, bytes.data(),
                                  bytes.size());
        return bytes;
    }

    std::uint32_t accessor_ = 0;
    std::unique_ptr<t471XItem> item_;
};

}  // namespace ifmoduletest

#endif  // ORVELEXPERT_TESTS_IFMODULETESTSUPPORT_H
