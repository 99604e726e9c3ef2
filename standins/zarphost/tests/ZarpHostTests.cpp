// The plug-in library as an FPGA-driver host sees it: loaded with dlopen,
// initialised, listing the simulated devices of a temporary main
// configuration, opening sessions, hearing about changes, finalised.
//
// Every test loads its own copy of the library, so each starts from the
// state a freshly loaded library has. The configuration is found through the
// stand-in relocation library, which moves the shared-state directory below
// the test's temporary root.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <qvzarp/devicelist.h>
#include <qvzarp/fpgasessiontraditional.h>
#include <qvtestsupport/Files.h>
#include <qvtestsupport/ScratchDir.h>
#include <sys/stat.h>
#include <zarphost/PluginLibrary.h>

#include "../../../libs/qvjsonconfig/tests/SyncTestSupport.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

class TempRoot : public qvtestsupport::ScratchDir {
  public:
    TempRoot() : ScratchDir("zarphost") {}
};

void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

using qvtestsupport::readFile;
using qvtestsupport::writeFile;

std::string simulated(const std::string& alias, unsigned productId) {
    return R"({"serial_number": "SN-)" + alias + R"(", "simulated": true, "alias": ")" + alias +
           R"(", "uuid": "uuid-)" + alias + R"(", "device_id": 15761, "subsystem_id": )" + std::to_string(productId) +
           R"(, "pxi_chassis_number": 1, "pxi_slot_number": 3})";
}

struct Releaser {
    template <typename T>
    void operator()(T* object) const {
        object->release();
    }
};
using ListPtr = std::unique_ptr<qvzarp::IDeviceList, Releaser>;
using SessionPtr = std::unique_ptr<qvzarp::IFpgaSession180, Releaser>;
using TraditionalPtr = std::unique_ptr<qvzarp::IFpgaSessionTraditional, Releaser>;

struct CountingListener final : qvzarp::IChangeCallback {
    void onChange() override { ++calls; }
    std::atomic<int> calls{0};
};

// A temporary root holding the main configuration with two simulated IF
// modules (given in reverse token order) and one real device, and a fresh
// copy of a plug-in library loaded over it.
class ZarpHostPlugin : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Loaded once by its path; the plug-in then finds it by name.
        relocations_ = dlopen(ZARPHOST_RELOCATIONS, RTLD_NOW | RTLD_GLOBAL);
        ASSERT_NE(relocations_, nullptr) << dlerror();
    }

    ZarpHostPlugin() {
        configurationDirectory_ = root_.path() + "/var/lib/qvtolm/config/qv-orvel";
        run("mkdir -p '" + configurationDirectory_ + "'");
        writeFile(configurationFile(), R"({
	"version":	1,
	"oldest_compatible_version":	1,
	"devices":	{
		"SIM:2":	)" + simulated("second", 0x4E03) + R"(,
		"PCI:VEN_7F3A&DEV_3D91/S":	{"simulated": false, "alias": "real"},
		"SIM:1":	)" + simulated("first", 0x4E04) + R"(
	}
})");
    }

    std::string configurationFile() const { return configurationDirectory_ + "/qvorvel.config"; }

    // Loads a fresh copy of `library` whose standard directories lie below
    // the temporary root.
    std::unique_ptr<zarphost::PluginLibrary> load(const char* library) {
        const std::string copy = root_.path() + "/plugin-" + std::to_string(++copies_) + ".so";
        run(std::string("cp '") + library + "' '" + copy + "'");
        setenv("QVRELOCATIONS_STANDIN_ROOT", root_.path().c_str(), 1);
        setenv("QVRELOCATIONS_STANDIN_NAMES", "sharedstatedir", 1);
        auto plugin = std::make_unique<zarphost::PluginLibrary>(copy);
        unsetenv("QVRELOCATIONS_STANDIN_ROOT");
        unsetenv("QVRELOCATIONS_STANDIN_NAMES");
        return plugin;
    }

    static ListPtr listOf(const zarphost::PluginLibrary& plugin) {
        qvzarp::IDeviceList* list = nullptr;
        EXPECT_EQ(plugin.getInterface(0, &list), 0);
        return ListPtr(list);
    }

    // Initialises the plug-in and returns its device list once refreshed.
    static ListPtr refreshedList(const zarphost::PluginLibrary& plugin) {
        EXPECT_EQ(plugin.initialize(), 0);
        ListPtr list = listOf(plugin);
        if (!list) return list;
        nQVAPALS100::tStatus status;
        list->refresh(status);
        EXPECT_EQ(status.code, 0) << status.file << ":" << status.line;
        return list;
    }

    static void* relocations_;
    TempRoot root_;
    std::string configurationDirectory_;
    int copies_ = 0;
};

void* ZarpHostPlugin::relocations_ = nullptr;

TEST_F(ZarpHostPlugin, ListsTheSimulatedDevicesOpensSessionsAndHearsChanges) {
    auto plugin = load(ZARPHOST_TEST_PLUGIN);
    using Notify = void (*)();
    const auto notifyDevicesChanged = reinterpret_cast<Notify>(plugin->symbol("qvorveltest_notifyDevicesChanged"));
    ASSERT_NE(notifyDevicesChanged, nullptr);

    ASSERT_EQ(plugin->initialize(), 0);
    ListPtr list = listOf(*plugin);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->getInterfaceVersion(), 0);
    EXPECT_TRUE(list->hasChanged());

    nQVAPALS100::tStatus status;
    list->refresh(status);
    ASSERT_EQ(status.code, 0) << status.file << ":" << status.line;
    EXPECT_FALSE(list->hasChanged());
    ASSERT_EQ(list->getCount(), 2u);
    EXPECT_EQ(list->getDevice(2), nullptr);

    qvzarp::IDevice* first = list->getDevice(0);
    qvzarp::IDevice* second = list->getDevice(1);
    EXPECT_STREQ(first->getName(), "SIM:1");
    EXPECT_EQ(static_cast<std::uint32_t>(first->getId()), 0xF0020000u);
    EXPECT_STREQ(first->getAlias(), "first");
    EXPECT_STREQ(second->getName(), "SIM:2");
    EXPECT_EQ(static_cast<std::uint32_t>(second->getId()), 0xF0020001u);
    EXPECT_STREQ(second->getAlias(), "second");

    // A session on the second device reports its identity.
    second->setDeviceNumber(5);
    SessionPtr session(second->openSession(0, status));
    ASSERT_TRUE(session);
    ASSERT_EQ(status.code, 0);
    TraditionalPtr attributes(session->openTraditionalSession(0, status));
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes->getNumericAttribute(qvzarp::kNumericAttributeProductId), 0x4E03u);
    EXPECT_EQ(attributes->getNumericAttribute(qvzarp::kNumericAttributeDeviceNumber), 5u);
    char model[64] = {};
    std::int32_t length = 0;
    attributes->getStringAttribute(qvzarp::kStringAttributeModelName, model, sizeof model, &length, status);
    EXPECT_EQ(status.code, 0);
    EXPECT_STREQ(model, "QV PXIe-4712");
    EXPECT_EQ(second->openSession(3, status), nullptr);
    EXPECT_EQ(status.code, -63193);
    attributes.reset();
    session.reset();

    // The expert announces a change of its simulated devices.
    CountingListener listener;
    nQVAPALS100::tStatus registration;
    list->registerCallback(&listener, registration);
    ASSERT_EQ(registration.code, 0);
    notifyDevicesChanged();
    EXPECT_EQ(listener.calls, 1);
    EXPECT_TRUE(list->hasChanged());
    list->unregisterCallback(&listener);
    notifyDevicesChanged();
    EXPECT_EQ(listener.calls, 1);

    list.reset();
    EXPECT_EQ(plugin->finalize(), 0);
}

TEST_F(ZarpHostPlugin, ProductionLibraryListsTheSameDevices) {
    auto plugin = load(ZARPHOST_PLUGIN);
    EXPECT_EQ(plugin->symbol("qvorveltest_notifyDevicesChanged"), nullptr);
    ListPtr list = refreshedList(*plugin);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->getCount(), 2u);
    EXPECT_STREQ(list->getDevice(0)->getName(), "SIM:1");
    EXPECT_STREQ(list->getDevice(1)->getName(), "SIM:2");
    list.reset();
    EXPECT_EQ(plugin->finalize(), 0);
}

// A module present in the driver's tree is merged into the configuration
// by the listing (alias, PCI identity, completed keys), next to the stored
// simulated modules, which are the ones listed.
TEST_F(ZarpHostPlugin, ListingMergesAPresentModuleAndListsTheSimulatedOnes) {
    qvjsonconfig::test::FakeDriverTree driver;
    driver.addDevice("qv-4");
    writeFile(configurationFile(), R"({"version": 1, "oldest_compatible_version": 1, "devices": {"SIM:1": )" +
                                       simulated("first", 0x4E04) + "}}");
    auto plugin = load(ZARPHOST_TEST_PLUGIN);
    using SetRoot = void (*)(const char*);
    const auto setDriverRoot = reinterpret_cast<SetRoot>(plugin->symbol("qvorveltest_setDriverRoot"));
    ASSERT_NE(setDriverRoot, nullptr);
    setDriverRoot(driver.root().c_str());

    ListPtr list = refreshedList(*plugin);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->getCount(), 1u);
    EXPECT_STREQ(list->getDevice(0)->getName(), "SIM:1");

    // Without the PXI query library the present module is numbered after
    // the base name.
    const std::string written = readFile(configurationFile());
    qvjsonlh::CppJson document(written);
    const cJSON* devices = qvjsonlh::getMember(document.get(), "devices");
    const cJSON* present = qvjsonlh::getMember(devices, "PCI:VEN_7F3A&DEV_3D91&SUBSYS_7F3A4E04&REV_01/S");
    EXPECT_EQ(qvjsonlh::getString(qvjsonlh::getMember(present, "alias")), "qv-orvel1");
    EXPECT_FALSE(qvjsonlh::getBool(qvjsonlh::getMember(present, "simulated")));
    EXPECT_EQ(qvjsonlh::getUInt32Member(present, "subsystem_id"), 0x4E04u);
    EXPECT_EQ(qvjsonlh::getString(qvjsonlh::getMember(present, "serial_number")), "0321A0B1");
    EXPECT_EQ(qvjsonlh::getInt32Member(present, "pxi_slot_number"), -1);
    EXPECT_EQ(qvjsonlh::getString(qvjsonlh::getMember(qvjsonlh::getMember(devices, "SIM:1"), "associated_aux")),
              "<Not Specified>");

    list.reset();
    EXPECT_EQ(plugin->finalize(), 0);
}

TEST_F(ZarpHostPlugin, ExportsBeforeTheFirstInitialisation) {
    auto plugin = load(ZARPHOST_PLUGIN);
    qvzarp::IDeviceList* list = nullptr;
    EXPECT_EQ(plugin->getInterface(0, &list), -52003);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(plugin->getInterface(0, nullptr), -52005);
    EXPECT_EQ(plugin->finalize(), 0);
    EXPECT_EQ(plugin->finalize(), 0);

    // The surplus finalisations left nothing behind: one initialisation
    // makes the registry.
    ASSERT_EQ(plugin->initialize(), 0);
    ListPtr made = listOf(*plugin);
    ASSERT_TRUE(made);
    CountingListener listener;
    nQVAPALS100::tStatus status;
    made->registerCallback(&listener, status);
    EXPECT_EQ(status.code, 0);
    made->unregisterCallback(&listener);
    made.reset();
    EXPECT_EQ(plugin->finalize(), 0);
}

TEST_F(ZarpHostPlugin, FirstInitialisationFromManyThreads) {
    auto plugin = load(ZARPHOST_PLUGIN);
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            if (plugin->initialize() != 0) ++failures;
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures, 0);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(plugin->finalize(), 0);
    // All finalised: a new list has no registry.
    ListPtr list = listOf(*plugin);
    ASSERT_TRUE(list);
    CountingListener listener;
    nQVAPALS100::tStatus status;
    list->registerCallback(&listener, status);
    EXPECT_EQ(status.code, -52003);
}

TEST_F(ZarpHostPlugin, ListingFailureReachesTheHostAsAStatus) {
    writeFile(configurationFile(), "{ not json");
    auto plugin = load(ZARPHOST_PLUGIN);
    ASSERT_EQ(plugin->initialize(), 0);
    ListPtr list = listOf(*plugin);
    ASSERT_TRUE(list);
    nQVAPALS100::tStatus status;
    list->refresh(status);
    EXPECT_EQ(status.code, -52005);
    EXPECT_EQ(list->getCount(), 0u);
    EXPECT_TRUE(list->hasChanged());
    EXPECT_EQ(readFile(configurationFile()), "{ not json");
    list.reset();
    EXPECT_EQ(plugin->finalize(), 0);
}

}  // namespace
