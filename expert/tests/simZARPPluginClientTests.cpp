/*
 * Tests simZARPPluginClient. It lists the simulated devices of the main product configuration
 * file, completes missing attributes and writes the file back, and fails the whole listing on any
 * broken entry or file. It also keeps a process-wide devices-changed flag and a notification
 * registry, seen here through device lists. The SimClientListing fixture creates the main
 * directory, writes a configuration document and lists with a client rooted at the temporary
 * directory. After every failure the file keeps the bytes it was written with and another process
 * can lock it.
 */
#include <orvelexpert/simZARPPluginClient.h>
#include <qverr/exception.h>
#include <qvkzl/errors.h>
#include <simzarpplugin/simdevicelist.h>
#include <vudevicpp/hresultexception.h>

#include <atomic>
#include <boost/numeric/conversion/cast.hpp>
#include <functional>
#include <thread>

#include "../../libs/qvjsonconfig/tests/SyncTestSupport.h"
#include "TestSupport.h"

namespace {

using namespace orvelexperttest;
using qvjsonconfig::test::LogCapture;
using OrvelVudEVIExpert::simZARPPluginClient;
using simZARPplugin::SimDeviceInfo;

// A main configuration directory under a temporary root, and a client
// reading it.
class SimClientListing : public ::testing::Test {
  protected:
    SimClientListing() { root_.makeMainDirectory(); }

    // Wraps the members in a version-1 document.
    void write(const std::string& devices) { writeFile(path_, configuration(devices)); }
    std::vector<SimDeviceInfo> list() { return client_.listDevices(); }

    TempRoot root_;
    // path_ and client_ are declared after root_, so the root exists before either is built from
    // its path.
    std::string path_ = OrvelVudEVIExpert::productConfigurationFile(root_.path());
    simZARPPluginClient client_{root_.path()};
};

// Checks, inside a catch handler, that the exception being handled is an E.
template <class E>
std::function<void()> expectType() {
    // Rethrows the exception being handled, so the returned function must be called inside a catch
    // handler.
    return [] {
        try {
            throw;
        } catch (const E&) {
        } catch (...) {
            ADD_FAILURE() << "another exception";
        }
    };
}

std::vector<std::string> tokens(const std::vector<SimDeviceInfo>& records) {
    std::vector<std::string> result;
    for (const SimDeviceInfo& record : records) result.push_back(record.token);
    return result;
}

TEST_F(SimClientListing, RecordCarriesEveryStoredAttribute) {
    // Product 0x4E08 in chassis 3, slot 11.
    write(R"("SIM:7": )" + simulatedDevice("radio", 0x4E08, 3, 11));
    const auto records = list();
    ASSERT_EQ(records.size(), 1u);
    const SimDeviceInfo& r = records[0];
    EXPECT_EQ(static_cast<std::uint32_t>(r.idBase), 0xF0020000u);
    EXPECT_EQ(r.productId, 0x4E08u);
    EXPECT_EQ(r.modelName, "QV PXIe-4713");
    EXPECT_EQ(r.token, "SIM:7");
    EXPECT_EQ(r.alias, "radio");
    // The chassis name is "PXI" followed by the chassis number.
    EXPECT_EQ(r.chassisName, "PXI3");
    EXPECT_EQ(r.slotNumber, 11);
    EXPECT_EQ(r.uuid, "uuid-radio");
    EXPECT_TRUE(r.isSimulated);
    EXPECT_EQ(r.serialNumber, "SN-radio");
}

TEST_F(SimClientListing, OnlySimulatedEntriesInByteOrderOfTheirTokens) {
    write(R"("B": )" + simulatedDevice("b") + R"(, "a": )" + simulatedDevice("lower") + R"(, "A": )" +
          simulatedDevice("a") + R"(, "PCI:real": {"simulated": false, "alias": "real"})");
    // Byte order puts upper case before lower case, so "a" comes last; the entry with simulated
    // false is left out.
    EXPECT_EQ(tokens(list()), (std::vector<std::string>{"A", "B", "a"}));
}

TEST_F(SimClientListing, NoSimulatedEntriesGiveAnEmptyListing) {
    write(R"("PCI:real": {"simulated": false})");
    EXPECT_TRUE(list().empty());
    // An empty devices object, which is not the same as an empty file.
    write("");
    EXPECT_TRUE(list().empty());
}

TEST_F(SimClientListing, NegativeAndFractionalNumbersFollowTheJsonReaders) {
    // 19972.9 reads as 19972, which is 0x4E04, so the fraction is dropped; -1 stays negative and
    // gives chassis "PXI-1".
    write(R"("S": {"serial_number": "", "simulated": true, "alias": "x", "uuid": "u", "device_id": 1, "subsystem_id": 19972.9,
               "pxi_chassis_number": -1, "pxi_slot_number": -1})");
    const auto records = list();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].productId, 0x4E04u);
    EXPECT_EQ(records[0].chassisName, "PXI-1");
    EXPECT_EQ(records[0].slotNumber, -1);
}

TEST_F(SimClientListing, EmptyFileIsGivenTheDefaultDocument) {
    // A file with no bytes at all is replaced by the default document.
    writeFile(path_, "");
    EXPECT_TRUE(list().empty());
    EXPECT_EQ(readFile(path_), configuration(""));
}

// The first listing completes the entries and writes them back; a complete
// file is left byte for byte as it is.
TEST_F(SimClientListing, ListingWritesOnlyWhatItCompleted) {
    write(R"("SIM:1": )" + simulatedDevice("one") + R"(, "PCI:x": {"simulated": false, "alias": "x"})");
    list();
    const std::string completed = readFile(path_);
    // The written file differs from the input, because defaults such as associated_lo were added.
    EXPECT_NE(completed, configuration(R"("SIM:1": )" + simulatedDevice("one") +
                                       R"(, "PCI:x": {"simulated": false, "alias": "x"})"));
    EXPECT_NE(completed.find(R"("associated_lo":	"<Not Specified>")"), std::string::npos) << completed;
    list();
    // A second listing finds nothing to complete and leaves the bytes unchanged.
    EXPECT_EQ(readFile(path_), completed);
}

// An entry that holds only what identifies it is completed by the providers
// (UUID, serial number, PXI numbers, the association keys) and listed.
TEST_F(SimClientListing, MinimalSimulatedEntryIsCompletedAndListed) {
    // 19971 is 0x4E03, hence the model QV PXIe-4712.
    write(R"("SIM:min": {"simulated": true, "alias": "bare", "device_id": 15761, "subsystem_id": 19971})");
    const auto records = list();
    ASSERT_EQ(records.size(), 1u);
    const SimDeviceInfo& r = records[0];
    EXPECT_EQ(r.token, "SIM:min");
    EXPECT_EQ(r.alias, "bare");
    EXPECT_EQ(r.productId, 0x4E03u);
    EXPECT_EQ(r.modelName, "QV PXIe-4712");
    EXPECT_EQ(r.serialNumber, "");
    EXPECT_EQ(r.chassisName, "PXI-1");
    EXPECT_EQ(r.slotNumber, -1);
    EXPECT_EQ(r.uuid.size(), 38u) << r.uuid;
    // The completion is stored: the same UUID at the next listing.
    EXPECT_EQ(list().at(0).uuid, r.uuid);
}

// What the providers fill in no longer fails a listing: a missing
// "simulated" makes a real entry, missing numbers and serial number get
// their defaults.
TEST_F(SimClientListing, MissingKeysTheProvidersFillAreNoFailure) {
    const std::string good = simulatedDevice("good");
    // Removes the first occurrence of part from the good entry.
    auto without = [&good](const std::string& part) {
        std::string text = good;
        text.replace(text.find(part), part.size(), "");
        return text;
    };
    const struct {
        const char* name;
        std::string device;
        std::size_t listed;
    } cases[] = {
        {"no simulated", without(R"("simulated": true, )"), 1},
        {"no serial", without(R"("serial_number": "SN-good", )"), 2},
        {"no chassis", without(R"(, "pxi_chassis_number": 1)"), 2},
        {"no slot", without(R"(, "pxi_slot_number": 2)"), 2},
        {"no uuid", without(R"("uuid": "uuid-good", )"), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(R"("A": )" + good + R"(, "B": )" + c.device);
        EXPECT_EQ(list().size(), c.listed);
    }
}

// Every broken simulated entry fails the whole listing, and the file is
// unlocked again afterwards. One debug line names the file, the entry and
// the member (where the error knows it), whether the entry stops the load
// or the reading of the records after it.
TEST_F(SimClientListing, BrokenSimulatedEntryFailsTheWholeListingNamingIt) {
    const std::string good = simulatedDevice("good");
    auto with = [](const std::string& from, const std::string& replace, const std::string& by) {
        std::string text = from;
        text.replace(text.find(replace), replace.size(), by);
        return text;
    };
    struct Case {
        std::string name;
        std::string device;
        std::function<void()> expect;  // runs inside the catch
        std::string member;            // named in the debug line; empty: none
    };
    // Builds a check, run inside the catch, that the error is a qverr exception with the expected
    // code.
    auto code = [](std::int32_t expected) {
        return [expected] {
            try {
                throw;
            } catch (const qverr::ExceptionBase& error) {
                EXPECT_EQ(error.code(), expected);
            } catch (...) {
                ADD_FAILURE() << "not a qverr exception";
            }
        };
    };
    // The last three cases fail outside qverr and name no member. A boost numeric cast rejects -1
    // and 4294967296 (2^32, one past the 32-bit range). 19979, which is 0x4E0B, lies beyond the
    // product table.
    const Case cases[] = {
        {"simulated not a bool", with(good, R"("simulated": true)", R"("simulated": 1)"), code(-52004), "simulated"},
        {"no alias", with(good, R"("alias": "good", )", ""), code(-52006), "alias"},
        {"alias not a string", with(good, R"("alias": "good")", R"("alias": 5)"), code(-52004), "alias"},
        {"uuid a number", with(good, R"("uuid": "uuid-good")", R"("uuid": 7)"), code(-52004), "uuid"},
        {"uuid an object", with(good, R"("uuid": "uuid-good")", R"("uuid": {"id": "x"})"), code(-52004), "uuid"},
        {"chassis a string", with(good, R"("pxi_chassis_number": 1)", R"("pxi_chassis_number": "1")"), code(-52004),
         "pxi_chassis_number"},
        {"subsystem -1", with(good, R"("subsystem_id": 19972)", R"("subsystem_id": -1)"),
         expectType<boost::numeric::negative_overflow>(), ""},
        {"subsystem 2^32", with(good, R"("subsystem_id": 19972)", R"("subsystem_id": 4294967296)"),
         expectType<boost::numeric::positive_overflow>(), ""},
        {"unknown product", with(good, R"("subsystem_id": 19972)", R"("subsystem_id": 19979)"),
         expectType<vudevicpp::FailException>(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(R"("A": )" + good + R"(, "B": )" + c.device);
        LogCapture log;
        try {
            list();
            ADD_FAILURE() << "listing succeeded";
        } catch (...) {
            c.expect();
        }
        // The member part appears only when the case names one.
        const std::string member = c.member.empty() ? "" : ", member \"" + c.member + "\"";
        // Exactly one debug line per failure, naming the file and entry B.
        EXPECT_EQ(log.count("Fatal configuration error! " + path_ + ", device \"B\"" + member + ": "), 1u)
            << ::testing::PrintToString(log.lines());
        // The lock must be released even though the listing threw.
        EXPECT_TRUE(otherProcessCanLock(path_));
    }
}

TEST_F(SimClientListing, UnreadableOrRefusedFilesFailTheListingAndStayAsTheyAre) {
    const struct {
        const char* text;
        std::int32_t code;
    } cases[] = {
        {"{\"version\": 1, ", -52005},
        {R"({"version": 2, "oldest_compatible_version": 2, "devices": {}})", qvkzl::kErrorFileTooNewForSoftware},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        writeFile(path_, c.text);
        try {
            list();
            ADD_FAILURE() << "listing succeeded";
        } catch (const qverr::ExceptionBase& error) {
            EXPECT_EQ(error.code(), c.code);
        }
        EXPECT_EQ(readFile(path_), c.text);
        EXPECT_TRUE(otherProcessCanLock(path_));
    }
}

TEST(SimClientListingPaths, MissingConfigurationDirectoryFailsTheListing) {
    TempRoot root;
    simZARPPluginClient client(root.path());
    try {
        client.listDevices();
        FAIL() << "listing succeeded";
    } catch (const qverr::ExceptionBase& error) {
        // Without the main directory the listing fails with -52006.
        EXPECT_EQ(error.code(), -52006);
    }
}

// ---- through a device list -------------------------------------------------------

TEST_F(SimClientListing, DeviceListShowsTheSimulatedDevicesWithConsecutiveIds) {
    // SIM:2 is written first but listed second.
    write(R"("SIM:2": )" + simulatedDevice("two", 0x4E03) + R"(, "SIM:1": )" + simulatedDevice("one"));
    simZARPplugin::SimDeviceList devices(std::make_unique<simZARPPluginClient>(root_.path()), nullptr);
    nQVAPALS100::tStatus status;
    devices.refresh(status);
    ASSERT_EQ(status.code, 0);
    ASSERT_EQ(devices.getCount(), 2u);
    EXPECT_STREQ(devices.getDevice(0)->getName(), "SIM:1");
    EXPECT_EQ(static_cast<std::uint32_t>(devices.getDevice(0)->getId()), 0xF0020000u);
    EXPECT_STREQ(devices.getDevice(1)->getAlias(), "two");
    // Ids run on from 0xF0020000 in listing order.
    EXPECT_EQ(static_cast<std::uint32_t>(devices.getDevice(1)->getId()), 0xF0020001u);
    // A successful refresh leaves no change reported.
    EXPECT_FALSE(devices.hasChanged());
}

TEST_F(SimClientListing, FailedRefreshKeepsTheChangeReported) {
    writeFile(path_, "not json");
    simZARPplugin::SimDeviceList devices(std::make_unique<simZARPPluginClient>(root_.path()), nullptr);
    simZARPPluginClient::notifyDevicesChanged();
    nQVAPALS100::tStatus status;
    devices.refresh(status);
    // The refresh fails with -52005, lists nothing and keeps the reported change.
    EXPECT_EQ(status.code, -52005);
    EXPECT_EQ(devices.getCount(), 0u);
    EXPECT_TRUE(devices.hasChanged());
}

// ---- the devices-changed state ----------------------------------------------------

TEST(SimDevicesChanged, IsSetByNotifyAndClearedByTheLists) {
    simZARPPluginClient client;
    // The flag is shared by the whole process and earlier tests may have set it, so it is cleared
    // first.
    client.clearChanged();
    EXPECT_FALSE(client.devicesChanged());
    simZARPPluginClient::notifyDevicesChanged();
    EXPECT_TRUE(client.devicesChanged());
    // Shared by every client of the process.
    simZARPPluginClient other;
    EXPECT_TRUE(other.devicesChanged());
    // takeChanged returns true and clears the flag for every client, so the next call returns
    // false.
    EXPECT_TRUE(other.takeChanged());
    EXPECT_FALSE(client.devicesChanged());
    EXPECT_FALSE(client.takeChanged());
    // markChanged sets the shared flag again.
    client.markChanged();
    EXPECT_TRUE(other.devicesChanged());
}

struct CountingListener final : qvzarp::IChangeCallback {
    // Counted atomically because notify may call it from another thread.
    void onChange() override { ++calls; }
    std::atomic<int> calls{0};
};

using RegistryPtr = std::shared_ptr<qvzarp::RefcountedChangeNotificationRegistry>;

TEST(SimDevicesChanged, NotifyReachesTheListenersOfTheLastListsRegistry) {
    const auto first = std::make_shared<qvzarp::RefcountedChangeNotificationRegistry>();
    const auto second = std::make_shared<qvzarp::RefcountedChangeNotificationRegistry>();
    CountingListener early;
    CountingListener late;

    auto firstList = OrvelVudEVIExpert::createSimZARPDeviceList(first);
    nQVAPALS100::tStatus status;
    firstList->registerCallback(&early, status);
    ASSERT_EQ(status.code, 0);
    simZARPPluginClient::notifyDevicesChanged();
    EXPECT_EQ(early.calls, 1);

    auto secondList = OrvelVudEVIExpert::createSimZARPDeviceList(second);
    secondList->registerCallback(&late, status);
    ASSERT_EQ(status.code, 0);
    simZARPPluginClient::notifyDevicesChanged();
    // Once a second list exists, the first list's listener is no longer told.
    EXPECT_EQ(early.calls, 1);
    EXPECT_EQ(late.calls, 1);
    EXPECT_TRUE(secondList->hasChanged());

    // A list made without a registry installs none: nobody is told.
    auto bare = OrvelVudEVIExpert::createSimZARPDeviceList(nullptr);
    bare->registerCallback(&late, status);
    // A list made without a registry refuses registration with -52003, and unregistering from it
    // does not throw.
    EXPECT_EQ(status.code, -52003);
    simZARPplugin::SimDeviceList* raw = bare.get();
    EXPECT_NO_THROW(raw->unregisterCallback(&late));
    simZARPPluginClient::notifyDevicesChanged();
    EXPECT_EQ(late.calls, 1);

    firstList->unregisterCallback(&early);
    secondList->unregisterCallback(&late);
}

// Expert threads notify while host threads make lists over fresh registries;
// a registry is never destroyed while it notifies.
TEST(SimDevicesChanged, NotifyWhileRegistriesAreReplaced) {
    CountingListener listener;
    std::atomic<bool> stop{false};
    std::thread notifier([&] {
        while (!stop.load()) simZARPPluginClient::notifyDevicesChanged();
    });
    // Each pass installs a new registry while the notifier thread keeps calling
    // notifyDevicesChanged.
    for (int i = 0; i < 500; ++i) {
        auto list = OrvelVudEVIExpert::createSimZARPDeviceList(
            std::make_shared<qvzarp::RefcountedChangeNotificationRegistry>());
        nQVAPALS100::tStatus status;
        list->registerCallback(&listener, status);
        EXPECT_EQ(status.code, 0);
        list->unregisterCallback(&listener);
    }
    stop.store(true);
    notifier.join();
    // A list made without a registry installs none, so no registry from this test stays installed.
    OrvelVudEVIExpert::createSimZARPDeviceList(nullptr);
}

}  // namespace
