// The accessor resources over the stand-in storage library (linked, so its
// plain name finds the instance the tests steer) and the stand-in FPGA-I/O
// expert, found through its registry file "qv-zarp-vudevi.ini" below a
// relocated "multiarchlibdir" (the cases run in a child process whose
// standard directories point into a temporary root; see relocatedmain.cpp).
#include "StorageHelpersTestSupport.h"

#include <orvelexpert/storageHelpers/AccessorResources.h>
#include <otherexpert/otherexpert.h>
#include <quovasaccessorsim.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace OrvelVudEVIExpert {

// Tests AccessorResources, which joins the storage library's device cache with an FPGA-I/O expert
// loaded from a registry file. Each test resets the simulator state, links the expert library to
// the path the registry names, writes that registry file, and opens the same library itself to
// reach its post, wait-idle and counters hooks, which drive and observe the instance the resources
// load. The item cache gets five items, of which only the three IF items other than "head" are
// expected in notifications. Tests call init, then start, and end with teardown, which TearDown
// repeats. This equality and the printer below let gtest compare DeviceInfo values and show them
// on failure.
bool operator==(const DeviceInfo& a, const DeviceInfo& b) {
    return a.alias == b.alias && a.productId == b.productId && a.present == b.present &&
           a.identifier == b.identifier;
}

// The product id is printed in hex, and decimal is restored so later output on the same stream is
// not left in hex.
std::ostream& operator<<(std::ostream& out, const DeviceInfo& info) {
    return out << "{" << info.alias << ", " << std::hex << info.productId << std::dec << ", " << info.present << ", "
               << info.identifier << "}";
}

}  // namespace OrvelVudEVIExpert

namespace {

namespace fs = std::filesystem;
using OrvelVudEVIExpert::AccessorResources;
using OrvelVudEVIExpert::DeviceInfo;
using storagetest::FakeItemCache;
using storagetest::IFItem;
using storagetest::makeId;
using storagetest::Notification;
using storagetest::PlainItem;
using storagetest::RecordingHandler;

// Product id given to init and to every device registered through setDevice; the cache reports
// those devices with this id.
constexpr std::uint32_t kLO = 0x4E01;
// The stand-in FPGA-I/O expert's items (see otherexpert.h).
constexpr char kBaseband0[] = "FPGA0";  // alias "bb-0", 0x4E02, present
constexpr char kDigitalIo[] = "FPGA1";  // alias "dio-1", 0x7A21, present
constexpr char kBaseband2[] = "FPGA2";  // alias "bb-2", 0x4E02, absent

// Where the registry file says the library is, against the built-in defaults.
constexpr char kInstalledLibrary[] = "/usr/lib/x86_64-linux-gnu/qvtest/libqvotherexpert.so";

// An identifier and its text form.
const GUID kLOId = makeId(0x01020304, 0x0506, 0x0708, 0x0F);
// Expected identifier text of kLOId; lookups also accept it with lowercase hex digits.
constexpr char kLOIdText[] = "{01020304-0506-0708-0000-00000000000F}";

// Registers or updates a device in the simulated cache; the alias is passed as pointer and length,
// so its end does not rely on a terminator.
void setDevice(const GUID& id, const std::string& alias, bool present = true) {
    quovassim_setDevice(kLO, &id, alias.data(), static_cast<std::uint32_t>(alias.size()), present ? 1 : 0);
}

class AccessorResourcesTest : public testing::Test {
  protected:
    // The variable must be set by the process that runs the cases.
    static std::string root() { return std::getenv("QVRELOCATIONS_STANDIN_ROOT"); }
    static fs::path registryFile() {
        return root() + "/usr/lib/x86_64-linux-gnu/qvvudevi/conf.d/experts/qv-zarp-vudevi.ini";
    }

    // The symlink and registry file must exist before init and start look for the expert.
    // Resetting the simulator first keeps devices and observers of an earlier test out of this
    // one.
    void SetUp() override {
        quovassim_reset();
        const fs::path installed = root() + kInstalledLibrary;
        fs::create_directories(installed.parent_path());
        // The root persists across tests in the same process, so the link is made only once;
        // create_symlink throws on an existing path.
        if (!fs::is_symlink(installed)) fs::create_symlink(QV_OTHEREXPERT_PATH, installed);
        fs::create_directories(registryFile().parent_path());
        // Written afresh each test because some tests remove or overwrite it.
        std::ofstream(registryFile(), std::ios::binary) << "[Expert]\nPath=" << kInstalledLibrary << "\n";

        // The same library the registry names (one instance per process).
        otherExpert_ = dlopen(QV_OTHEREXPERT_PATH, RTLD_NOW);
        ASSERT_NE(otherExpert_, nullptr) << dlerror();
        post_ = reinterpret_cast<QvOtherExpertPostFunction>(dlsym(otherExpert_, QV_OTHEREXPERT_POST_FUNCTION));
        waitIdle_ =
            reinterpret_cast<QvOtherExpertWaitIdleFunction>(dlsym(otherExpert_, QV_OTHEREXPERT_WAIT_IDLE_FUNCTION));
        counters_ =
            reinterpret_cast<QvOtherExpertCountersFunction>(dlsym(otherExpert_, QV_OTHEREXPERT_COUNTERS_FUNCTION));
        // A missing hook ends the test before any case runs.
        ASSERT_TRUE(post_ != nullptr && waitIdle_ != nullptr && counters_ != nullptr);

        items_.add(new IFItem("if-4711", 0x4E04u));
        items_.add(new IFItem("if-4712", 0x4E03u));
        items_.add(new IFItem("head", 0x4E05u));
        items_.add(new PlainItem("plain-4713", 0x4E08u));
        items_.add(if4713_ = new IFItem("if-4713", 0x4E08u));
    }
    // The resources are torn down first, while this handle still keeps the library loaded.
    void TearDown() override {
        resources_.teardown();
        fs::remove(registryFile());
        if (otherExpert_ != nullptr) dlclose(otherExpert_);
    }

    void start() {
        ASSERT_EQ(resources_.init(items_, handler_, kLO), 0);
        resources_.start();
        ASSERT_TRUE(resources_.hasFpgaIoExpert());
    }

    // One notification of the FPGA-I/O expert naming `names`, delivered from
    // its own thread before this returns.
    void fpgaNotifies(const std::vector<const char*>& names) {
        // post_ returns 1 when an expert takes the notification and 0 when none is alive;
        // waitIdle_ blocks until its thread has delivered it.
        ASSERT_EQ(post_(vudevicpp::kNotifyItemsChanged, names.data(), static_cast<std::uint32_t>(names.size())), 1);
        waitIdle_();
    }

    QvOtherExpertCounters counters() const {
        QvOtherExpertCounters now{};
        counters_(&now);
        return now;
    }

    FakeItemCache items_;
    RecordingHandler handler_;
    AccessorResources resources_;
    IFItem* if4713_ = nullptr;
    void* otherExpert_ = nullptr;
    QvOtherExpertPostFunction post_ = nullptr;
    QvOtherExpertWaitIdleFunction waitIdle_ = nullptr;
    QvOtherExpertCountersFunction counters_ = nullptr;
};

// What the IF-module items were told when a baseband module changed.
const std::vector<Notification> kIFModulesChanged{{3u, {"if-4711", "if-4712", "if-4713"}}};

// ---------------------------------------------------------------------------
// start and teardown

TEST_F(AccessorResourcesTest, WithoutTheStorageLibraryStartStopsBeforeTheFpgaIoExpert) {
    // With the storage library missing, init returns -52005, start throws, no expert is created
    // (expertsAlive unchanged) and both lookups come back empty.
    const std::int32_t before = counters().expertsAlive;
    EXPECT_EQ(resources_.init(items_, handler_, kLO, "libquovasaccessor-not-installed.so"), -52005);
    EXPECT_THROW(resources_.start(), vudevicpp::FailException);
    EXPECT_FALSE(resources_.hasFpgaIoExpert());
    EXPECT_EQ(counters().expertsAlive, before);
    EXPECT_FALSE(resources_.getDeviceInfoByAlias("bb-0"));
    EXPECT_TRUE(resources_.getDevices().empty());
}

TEST_F(AccessorResourcesTest, WithoutARegistryFileTheDeviceCacheAloneAnswers) {
    // Without a registry file, start succeeds with no expert, yet the storage observer is still
    // registered and the cache answers alias lookups, including an absent device as present false.
    fs::remove(registryFile());
    setDevice(kLOId, "lo-a", false);
    ASSERT_EQ(resources_.init(items_, handler_, kLO), 0);
    EXPECT_NO_THROW(resources_.start());
    EXPECT_FALSE(resources_.hasFpgaIoExpert());
    EXPECT_EQ(quovassim_observers(), 1u);

    const auto found = resources_.getDeviceInfoByAlias("lo-a");
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, (DeviceInfo{"lo-a", kLO, false, kLOIdText}));
    EXPECT_FALSE(resources_.getDeviceInfoByAlias("bb-0"));
    // Without an expert, a lookup of the expert's item name yields an empty result rather than
    // throwing.
    EXPECT_FALSE(resources_.getDeviceInfoByUuid(kBaseband0));
}

TEST_F(AccessorResourcesTest, AnFpgaIoExpertThatCannotBeLoadedFailsStartAndKeepsTheStorageObserver) {
    struct Case {
        const char* what;
        std::string registry;
        std::optional<int> thrown;  // the int start throws, if any
    };
    const std::string path = std::string("Path=") + kInstalledLibrary + "\n";
    // Each case reuses resources_, so init must work again after teardown. Whether or not start
    // throws, the storage observer stays registered until teardown removes it.
    const Case cases[] = {
        {"refusing factory", "[Expert]\n" + path + "ExpertFactory=createRefusingExpert\n",
         QV_OTHEREXPERT_E_REFUSED},
        {"failing Initialize", "[Expert]\n" + path + "ExpertFactory=createExpertFailingInitialize\n",
         QV_OTHEREXPERT_E_INITIALIZE},
        {"no Path", "[Expert]\nExpertFactory=createVudEviExpert\n", static_cast<int>(0x8007000Eu)},
        // An unreadable file (UTF-16) is no session and no error.
        {"unreadable", std::string("\xFF\xFE[\0E\0]\0", 8), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(registryFile(), std::ios::binary | std::ios::trunc) << c.registry;
        ASSERT_EQ(resources_.init(items_, handler_, kLO), 0);
        try {
            resources_.start();
            // Only the case with no expected throw may start successfully.
            EXPECT_FALSE(c.thrown) << "start succeeded";
        } catch (int thrown) {
            EXPECT_EQ(c.thrown, thrown);
        }
        EXPECT_FALSE(resources_.hasFpgaIoExpert());
        EXPECT_EQ(quovassim_observers(), 1u);
        resources_.teardown();
        EXPECT_EQ(quovassim_observers(), 0u);
    }
}

// start adds one living expert; teardown must call Uninitialize once, release it and every
// adapter, and drop the storage observer.
TEST_F(AccessorResourcesTest, TeardownEndsBothSessionsAndNothingArrivesAfterIt) {
    const QvOtherExpertCounters before = counters();
    start();
    EXPECT_EQ(counters().expertsAlive, before.expertsAlive + 1);
    EXPECT_EQ(quovassim_observers(), 1u);

    resources_.teardown();
    EXPECT_EQ(quovassim_observers(), 0u);
    EXPECT_EQ(counters().expertsAlive, before.expertsAlive);
    EXPECT_EQ(counters().uninitializeCalls, before.uninitializeCalls + 1);
    EXPECT_EQ(counters().adaptersAlive, before.adaptersAlive);
    EXPECT_FALSE(resources_.hasFpgaIoExpert());

    const std::vector<const char*> names{kBaseband0};
    // After teardown the expert library has no expert to take the post, and the storage post
    // flushed below must reach neither journal nor invalidate if-4713.
    EXPECT_EQ(post_(vudevicpp::kNotifyItemsChanged, names.data(), 1), 0);
    const GUID id = makeId(1);
    quovassim_post(kLO, &id, 1, nullptr, 0, nullptr, 0);
    quovassim_flush();
    EXPECT_TRUE(items_.journal.entries().empty());
    EXPECT_TRUE(handler_.journal.entries().empty());
    EXPECT_EQ(if4713_->invalidations(), 0);
}

// Teardown must tolerate running before start and twice, releasing nothing that was not taken.
TEST_F(AccessorResourcesTest, TeardownBeforeStartAndTwiceIsHarmless) {
    ASSERT_EQ(resources_.init(items_, handler_, kLO), 0);
    resources_.teardown();
    resources_.teardown();
    EXPECT_EQ(quovassim_badReleases(), 0u);
}

// ---------------------------------------------------------------------------
// Device information

TEST_F(AccessorResourcesTest, ByAliasFromEitherSourceAndAmbiguousAcrossBoth) {
    setDevice(kLOId, "lo-a", true);
    // "bb-0" is now known to both sources.
    setDevice(makeId(0x99), "bb-0", true);  // also a baseband module's alias
    start();

    struct Case {
        const char* alias;
        std::optional<DeviceInfo> expected;
    };
    // Alias matching is exact and case-sensitive. An alias found in both sources yields a default
    // DeviceInfo value, not an empty result; an unknown or empty alias yields none.
    const Case cases[] = {
        {"lo-a", DeviceInfo{"lo-a", kLO, true, kLOIdText}},
        {"bb-2", DeviceInfo{"bb-2", 0x4E02, false, kBaseband2}},
        {"dio-1", DeviceInfo{"dio-1", 0x7A21, true, kDigitalIo}},
        {"bb-0", DeviceInfo{}},  // in both: matches no module
        {"BB-2", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alias);
        const std::optional<DeviceInfo> found = resources_.getDeviceInfoByAlias(c.alias);
        // Presence is compared first, so dereferencing the expected value below is only done when
        // it exists.
        ASSERT_EQ(found.has_value(), c.expected.has_value());
        if (found) {
            EXPECT_EQ(*found, *c.expected);
        }
    }
}

TEST_F(AccessorResourcesTest, ByUuidFromTheCacheOtherwiseFromTheFpgaIoExpertByName) {
    setDevice(kLOId, "lo-a", true);
    start();

    const DeviceInfo lo{"lo-a", kLO, true, kLOIdText};
    // Answered from the cache: the FPGA-I/O expert has no item of that name
    // and would refuse it.
    EXPECT_EQ(resources_.getDeviceInfoByUuid(kLOIdText), lo);
    // The cache matches identifiers regardless of hex letter case.
    EXPECT_EQ(resources_.getDeviceInfoByUuid("{01020304-0506-0708-0000-00000000000f}"), lo);
    EXPECT_EQ(resources_.getDeviceInfoByUuid(kBaseband0), (DeviceInfo{"bb-0", 0x4E02, true, kBaseband0}));
    // Identifier text not in the cache is passed to the expert, which throws for a name it does
    // not have; text that is not UTF-8 throws some std::exception.
    EXPECT_THROW(resources_.getDeviceInfoByUuid("{01020304-0506-0708-0000-000000000010}"),
                 vudevicpp::ItemNotExistException);
    EXPECT_THROW(resources_.getDeviceInfoByUuid("no such module"), vudevicpp::ItemNotExistException);
    EXPECT_THROW(resources_.getDeviceInfoByUuid("\xFF not UTF-8"), std::exception);
}

// Reported changes are not applied when flushed; getDevices applies them, so the new alias appears
// only after it is called.
TEST_F(AccessorResourcesTest, GetDevicesAppliesWhatTheStorageLibraryReported) {
    start();
    setDevice(kLOId, "lo-new");
    quovassim_post(kLO, &kLOId, 1, nullptr, 0, nullptr, 0);
    quovassim_flush();
    EXPECT_FALSE(resources_.getDeviceInfoByAlias("lo-new"));
    EXPECT_EQ(resources_.getDevices().size(), 1u);
    EXPECT_TRUE(resources_.getDeviceInfoByAlias("lo-new"));
}

// ---------------------------------------------------------------------------
// Notifications of the FPGA-I/O expert

TEST_F(AccessorResourcesTest, BasebandChangesInvalidateAndNameTheIFModulesOncePerNotification) {
    start();
    struct Case {
        const char* what;
        std::vector<const char*> names;
        bool told;
    };
    // Several baseband names in one notification produce a single notification and one
    // invalidation. Baseband here means the two names with product id 0x4E02; an unknown name
    // counts too, and names after it are still checked.
    const Case cases[] = {
        {"non-baseband, baseband, baseband", {kDigitalIo, kBaseband0, kBaseband2}, true},
        {"baseband first", {kBaseband2, kDigitalIo}, true},
        {"non-baseband only", {kDigitalIo}, false},
        {"no names", {}, false},
        // A module the FPGA-I/O expert no longer has may have been a
        // baseband module, and a later name is still looked at.
        {"a name it does not have", {"FPGA-gone"}, true},
        {"a name it does not have, then a baseband", {"FPGA-gone", kBaseband0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one start, so journals are cleared and the invalidation count taken per
        // case.
        items_.journal.clear();
        handler_.journal.clear();
        const int before = if4713_->invalidations();
        fpgaNotifies(c.names);
        const std::vector<Notification> expected = c.told ? kIFModulesChanged : std::vector<Notification>{};
        EXPECT_EQ(items_.journal.entries(), expected);
        EXPECT_EQ(handler_.journal.entries(), expected);
        EXPECT_EQ(if4713_->invalidations(), before + (c.told ? 1 : 0));
    }
}

TEST_F(AccessorResourcesTest, AnItemWithoutAProductIdKeepsNoOtherIFModuleFromBeingTold) {
    // An item with no product id is left out of the notification, while the other IF items are
    // still named.
    items_.add(new IFItem("if-without-id", std::nullopt));
    start();
    fpgaNotifies({kBaseband0});
    EXPECT_EQ(handler_.journal.entries(), kIFModulesChanged);
    EXPECT_EQ(items_.journal.entries(), kIFModulesChanged);
}

TEST_F(AccessorResourcesTest, NothingEscapesIntoTheNotifyingThread) {
    // Failures the notification cannot avoid: the item cache's listing fails.
    start();
    // Both a library exception and a plain int thrown by the listing must be swallowed by
    // namesChanged and notify, with nothing reaching the handler.
    items_.onGetItems([] { throw vudevicpp::FailException(vudevicpp::ErrorLocation{"test", 1, nullptr}); });
    VudEVIAccessor::ItemNameList names;
    names.push_back(qv::cmn::WideString(L"FPGA0"));
    EXPECT_NO_THROW(resources_.namesChanged(names));
    items_.onGetItems([] { throw 7; });
    EXPECT_NO_THROW(resources_.notify(names));
    EXPECT_TRUE(handler_.journal.entries().empty());
    // Cleared so teardown lists items normally.
    items_.onGetItems(nullptr);
}

TEST_F(AccessorResourcesTest, WithoutASessionNotificationsReachNothing) {
    // Without a registry file no expert is loaded, so a direct namesChanged reaches neither the
    // handler nor if-4713.
    fs::remove(registryFile());
    ASSERT_EQ(resources_.init(items_, handler_, kLO), 0);
    resources_.start();
    VudEVIAccessor::ItemNameList names;
    names.push_back(qv::cmn::WideString(L"FPGA0"));
    resources_.namesChanged(names);
    EXPECT_TRUE(handler_.journal.entries().empty());
    EXPECT_EQ(if4713_->invalidations(), 0);
}

}  // namespace
