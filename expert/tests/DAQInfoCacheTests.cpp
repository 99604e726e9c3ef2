// The storage-library device cache and its observer over the stand-in
// library. The test links the stand-in, so loading "libquovasaccessor.so" by
// its plain name binds the same instance the test steers through its
// quovassim_ controls; the build without one function is loaded by path.
#include "StorageHelpersTestSupport.h"

#include <orvelexpert/storageHelpers/DAQInfoCache.h>
#include <quovasaccessorsim.h>
#include <qvsdbg/qvsdbg.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using OrvelVudEVIExpert::DAQDeviceMap;
using OrvelVudEVIExpert::DAQDeviceRecord;
using OrvelVudEVIExpert::DAQInfoCache;
using OrvelVudEVIExpert::DeviceIdentifierLess;
using storagetest::FakeItemCache;
using storagetest::IFItem;
using storagetest::makeId;
using storagetest::Notification;
using storagetest::PlainItem;
using storagetest::RecordingHandler;

// Product id used to initialise the cache in every fixture test; devices given any other id, such
// as 0x4E02 in the rebuild test, must stay out of the cache.
constexpr std::uint32_t kLO = 0x4E01;

// The stand-in's own functions, for an observer of the test's own.
extern "C" void* DAQStorageObserver_registerObserver(StradaStorageChangeCallback callback, void* itemCache,
                                                     void* notificationHandler, void* observer,
                                                     std::uint32_t productId);
// Releases a handle obtained from the registration above; used here only for the bystander
// observer.
extern "C" void DAQStorageObserver_releaseObserver(void* handle);
// A callback that does nothing, for an observer whose only job is to keep the library's callback
// thread alive.
extern "C" void ignoreChange(void*, void*, void*, const GUID*, const GUID*, const GUID*, std::uint32_t,
                             std::uint32_t, std::uint32_t) {}

// The alias goes in as pointer plus explicit length, so an alias with an embedded NUL or longer
// than 256 bytes reaches the library whole; `present` becomes 1 or 0.
void setDevice(const GUID& id, const std::string& alias, bool present = true, std::uint32_t productId = kLO) {
    quovassim_setDevice(productId, &id, alias.data(), static_cast<std::uint32_t>(alias.size()), present ? 1 : 0);
}

// One change notification from the library's thread, delivered before this
// returns.
void report(const std::vector<GUID>& added, const std::vector<GUID>& changed, const std::vector<GUID>& removed) {
    // Each list is passed as data pointer plus count, so an empty vector gives a count of 0.
    quovassim_post(kLO, added.data(), static_cast<std::uint32_t>(added.size()), changed.data(),
                   static_cast<std::uint32_t>(changed.size()), removed.data(),
                   static_cast<std::uint32_t>(removed.size()));
    // Waits for delivery of the posted notification, so checks after report() need no sleep.
    quovassim_flush();
}

// Aliases in map order, which is DeviceIdentifierLess order, so comparing vectors checks both
// content and order.
std::vector<std::string> aliases(const DAQDeviceMap& devices) {
    std::vector<std::string> out;
    for (const auto& entry : devices) out.push_back(entry.second.alias);
    return out;
}

// errorInfo() may be null; an empty string makes a later find() fail instead of crashing.
std::string errorInfo(const vudevicpp::HResultException& e) { return e.errorInfo() != nullptr ? e.errorInfo() : ""; }

// Builds the source-position fragment expected inside a failure's error info; ("DAQInfoCache", 44)
// gives "file":"DAQInfoCache","line":44, with a trailing comma, so a larger number with the same
// leading digits does not match.
std::string location(const char* file, int line) {
    return std::string("\"file\":\"") + file + "\",\"line\":" + std::to_string(line) + ",";
}

// Each test owns one cache, a fake item cache and a recording handler; the cache is given pointers
// to the last two, so they must outlive it.
class DAQInfoCacheTest : public testing::Test {
  protected:
    // The simulated library keeps devices, counters and failure plans across tests until reset.
    void SetUp() override { quovassim_reset(); }
    // Teardown comes first so that any callback in flight has ended; after that, the library's
    // late-callback and bad-release counters must both be zero.
    void TearDown() override {
        cache_.teardown();
        EXPECT_EQ(quovassim_lateCallbacks(), 0u);
        EXPECT_EQ(quovassim_badReleases(), 0u);
    }

    // Binds the stand-in, registers and rebuilds.
    void start() {
        // The order is fixed: init binds the library and returns 0 only on success, registration
        // needs a bound library, and rebuild then fills the map.
        ASSERT_EQ(cache_.init(&items_, &handler_, kLO), 0) << cache_.bindingStatus().payload();
        cache_.registerObserver();
        cache_.rebuild();
    }

    FakeItemCache items_;
    RecordingHandler handler_;
    DAQInfoCache cache_;
};

// ---------------------------------------------------------------------------
// Identifier order

TEST(DeviceIdentifierOrder, ComparesFieldByFieldAsNumbersNotAsBytes) {
    // Identifier pairs where `smaller` must order before `larger`.
    struct Case {
        const char* what;
        GUID smaller;
        GUID larger;
    };
    // Each pair is ordered the other way round by memcmp on this machine.
    const Case cases[] = {
        {"first field", makeId(0x00000001), makeId(0x00000100)},
        {"first field, high byte", makeId(0x000000FF), makeId(0x01000000)},
        {"second field", makeId(7, 0x0001), makeId(7, 0x0100)},
        {"third field", makeId(7, 3, 0x00FF), makeId(7, 3, 0x0100)},
        {"first field before the others", makeId(1, 0xFFFF, 0xFFFF, 0xFF), makeId(2, 0, 0, 0)},
        {"last byte", makeId(7, 3, 4, 1), makeId(7, 3, 4, 2)},
    };
    // Each case checks that the order is strict: true one way, false the other way, false against
    // itself. For example, 0x000000FF against 0x01000000 in the first field compares as numbers,
    // 255 before 16777216.
    const DeviceIdentifierLess less;
    for (const Case& c : cases) {
        EXPECT_TRUE(less(c.smaller, c.larger)) << c.what;
        EXPECT_FALSE(less(c.larger, c.smaller)) << c.what;
        EXPECT_FALSE(less(c.smaller, c.smaller)) << c.what;
    }
}

// Added in reverse; the first two share field 0x1 and differ in the second field (0x0001 before
// 0x0100), and both come before 0x100 in the first field.
TEST_F(DAQInfoCacheTest, DevicesComeOutInIdentifierOrder) {
    setDevice(makeId(0x00000100), "third");
    setDevice(makeId(0x00000001, 0x0100), "second");
    setDevice(makeId(0x00000001, 0x0001), "first");
    start();
    EXPECT_EQ(aliases(cache_.getDevices()), (std::vector<std::string>{"first", "second", "third"}));
}

// ---------------------------------------------------------------------------
// Binding

TEST_F(DAQInfoCacheTest, WithoutTheLibraryEverythingFallsBackQuietly) {
    // The library holds a device, but an unloadable name makes init return -52005 with the name in
    // the status; registration then throws, carrying the observer's source position, while rebuild
    // does nothing and never calls the listing function.
    setDevice(makeId(1), "lo-1");
    EXPECT_EQ(cache_.init(&items_, &handler_, kLO, "libquovasaccessor-not-installed.so"), -52005);
    EXPECT_NE(std::string(cache_.bindingStatus().payload()).find("libquovasaccessor-not-installed.so"),
              std::string::npos)
        << cache_.bindingStatus().payload();
    try {
        cache_.registerObserver();
        ADD_FAILURE() << "registration without the library succeeded";
    } catch (const vudevicpp::FailException& e) {
        EXPECT_NE(errorInfo(e).find(location("StradaObserver", 54)), std::string::npos) << errorInfo(e);
    }
    EXPECT_NO_THROW(cache_.rebuild());
    EXPECT_TRUE(cache_.getDevices().empty());
    EXPECT_FALSE(cache_.findByAlias("lo-1"));
    EXPECT_EQ(quovassim_callCount("StradaStorage_getDevicesByPID"), 0u);
}

TEST_F(DAQInfoCacheTest, ALibraryMissingOneFunctionIsNotUsedAtAll) {
    // The partial build lacks DAQStorageObserver_releaseObserver, so binding fails as a whole and
    // the status names the missing function.
    EXPECT_EQ(cache_.init(&items_, &handler_, kLO, QUOVASACCESSOR_PARTIAL_PATH), -52005);
    EXPECT_NE(std::string(cache_.bindingStatus().payload()).find("DAQStorageObserver_releaseObserver"),
              std::string::npos)
        << cache_.bindingStatus().payload();
    EXPECT_THROW(cache_.registerObserver(), vudevicpp::FailException);

    // The functions it does have were replaced as well: its registration
    // was never called.
    void* const partial = dlopen(QUOVASACCESSOR_PARTIAL_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(partial, nullptr) << "the cache closed a library it still binds";
    // The partial build's own call counter, because the counter the test links belongs to a
    // different library instance.
    const auto callCount = reinterpret_cast<uint32_t (*)(const char*)>(dlsym(partial, "quovassim_callCount"));
    ASSERT_NE(callCount, nullptr);
    EXPECT_EQ(callCount("DAQStorageObserver_registerObserver"), 0u);
    dlclose(partial);

    // After teardown the partial library must be unloaded, so the NOLOAD query returns nullptr.
    cache_.teardown();
    EXPECT_EQ(dlopen(QUOVASACCESSOR_PARTIAL_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr) << "teardown left it loaded";
}

// ---------------------------------------------------------------------------
// Rebuild

TEST_F(DAQInfoCacheTest, RebuildListsEveryDeviceGrowingTheArrayWhenTheLibraryAsks) {
    struct Case {
        std::uint32_t devices;
        std::uint32_t listingCalls;
    };
    // 0 and 256 devices take one listing call, while 257 and 300 take two, so the first array
    // holds 256 identifiers and a larger count makes the cache grow the array and list again.
    for (const Case c : {Case{0, 1}, Case{256, 1}, Case{257, 2}, Case{300, 2}}) {
        SCOPED_TRACE(c.devices);
        quovassim_reset();
        // Even indices are present and odd ones are not; the extra 0x4E02 device checks that
        // listing is by product id.
        for (std::uint32_t i = 0; i < c.devices; ++i) setDevice(makeId(i + 1), "lo-" + std::to_string(i), i % 2 == 0);
        setDevice(makeId(0xFFFF0000), "another product", true, 0x4E02);
        start();
        const DAQDeviceMap devices = cache_.getDevices();
        ASSERT_EQ(devices.size(), c.devices);
        EXPECT_EQ(quovassim_callCount("StradaStorage_getDevicesByPID"), c.listingCalls);
        for (std::uint32_t i = 0; i < c.devices; ++i) {
            const DAQDeviceRecord& record = devices.at(makeId(i + 1));
            EXPECT_EQ(record.alias, "lo-" + std::to_string(i));
            EXPECT_EQ(record.present, i % 2 == 0);
            EXPECT_EQ(record.productId, kLO);
        }
        // Torn down every round, because the fixture's TearDown runs only once per test.
        cache_.teardown();
    }
}

TEST_F(DAQInfoCacheTest, RebuildFailuresNameTheirLineAndKeepWhatWasRead) {
    struct Case {
        const char* function;
        std::uint32_t skip;
        int line;
        std::size_t kept;
    };
    // failAfter lets `skip` calls succeed and then fails the next one. With 260 devices: the first
    // listing fails at once; the second listing (260 is more than 256) fails after one success;
    // the third alias fails and keeps the two devices already read; the first presence query fails
    // and keeps nothing.
    const Case cases[] = {
        {"StradaStorage_getDevicesByPID", 0, 44, 0},        // first listing
        {"StradaStorage_getDevicesByPID", 1, 38, 0},        // listing after growing
        {"StradaStorage_getDeviceAlias", 2, 53, 2},         // third device's alias
        {"StradaStorage_getIsNotPresentStatus", 0, 53, 0},  // first device's presence
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " after " + std::to_string(c.skip));
        quovassim_reset();
        // 260 devices, more than the first listing holds, so the case for the listing after
        // growing is reached.
        for (std::uint32_t i = 0; i < 260; ++i) setDevice(makeId(i + 1), "lo");
        ASSERT_EQ(cache_.init(&items_, &handler_, kLO), 0);
        quovassim_failAfter(c.function, c.skip, -52008);
        try {
            cache_.rebuild();
            ADD_FAILURE() << "no failure";
        } catch (const vudevicpp::FailException& e) {
            // Each failure's error info names DAQInfoCache with the position expected for that
            // case.
            EXPECT_NE(errorInfo(e).find(location("DAQInfoCache", c.line)), std::string::npos) << errorInfo(e);
        }
        EXPECT_EQ(cache_.getDevices().size(), c.kept);
        cache_.teardown();
    }
}

// Aliases fill a 256-byte buffer: 256 'a' come back whole with no NUL, "ab\0cd" stops at the NUL
// as "ab", 259 characters are cut to the first 256, and an empty alias stays empty.
TEST_F(DAQInfoCacheTest, AnAliasIsReadUpToItsFirstNulOrTheWholeBuffer) {
    const std::string full(256, 'a');
    const std::string longer = std::string(255, 'b') + "cdef";
    setDevice(makeId(1), full);
    setDevice(makeId(2), std::string(255, 'z'));
    setDevice(makeId(3), std::string("ab\0cd", 5));
    setDevice(makeId(4), longer);
    setDevice(makeId(5), "");
    start();
    const DAQDeviceMap devices = cache_.getDevices();
    EXPECT_EQ(devices.at(makeId(1)).alias, full);
    EXPECT_EQ(devices.at(makeId(2)).alias, std::string(255, 'z'));
    EXPECT_EQ(devices.at(makeId(3)).alias, "ab");
    EXPECT_EQ(devices.at(makeId(4)).alias, longer.substr(0, 256));
    EXPECT_EQ(devices.at(makeId(5)).alias, "");
}

// ---------------------------------------------------------------------------
// Lookups

TEST_F(DAQInfoCacheTest, FindByAliasTakesTheSmallerIdentifierAndNeverAppliesRecordedChanges) {
    // memcmp would put 0x100 first.
    setDevice(makeId(0x00000100), "twin", false);
    // Two devices share an alias; the lookup must return identifier 0x2, the smaller one by
    // number, which is the present one.
    setDevice(makeId(0x00000002), "twin", true);
    start();
    const auto twin = cache_.findByAlias("twin");
    ASSERT_TRUE(twin);
    EXPECT_EQ(twin->identifier.Data1, 2u);
    EXPECT_TRUE(twin->present);
    // Alias matching is exact: case and trailing spaces count.
    EXPECT_FALSE(cache_.findByAlias("Twin"));
    EXPECT_FALSE(cache_.findByAlias("twin "));

    setDevice(makeId(9), "late");
    report({makeId(9)}, {}, {});
    // A reported addition is only recorded; neither lookup sees device 9 until getDevices applies
    // the recorded changes.
    EXPECT_FALSE(cache_.findById(makeId(9)));
    EXPECT_FALSE(cache_.findByAlias("late"));
    // Called for its effect of applying recorded changes; the result is thrown away.
    cache_.getDevices();
    ASSERT_TRUE(cache_.findById(makeId(9)));
    EXPECT_EQ(cache_.findById(makeId(9))->alias, "late");
}

// ---------------------------------------------------------------------------
// Changes

TEST_F(DAQInfoCacheTest, RecordedChangesApplyInArrivalOrder) {
    const GUID x = makeId(0x42);
    struct Step {
        enum Kind { kAdd, kChange, kRemove, kAddAndRemove, kLibraryAdd, kLibraryDrop, kLibraryRename } kind;
    };
    struct Case {
        const char* what;
        bool inMapAtStart;
        std::vector<Step::Kind> steps;
        std::optional<std::string> expected;  // alias, or absent
    };
    using S = Step;
    // Library steps change what the library holds and the other steps report notifications. When
    // changes are applied, the cache reads the device's final state from the library, so "added
    // but gone again" ends absent although it was reported as added, and a change for a device the
    // map lacks adds nothing.
    const Case cases[] = {
        {"unplugged and plugged back", true, {S::kLibraryDrop, S::kRemove, S::kLibraryAdd, S::kAdd}, "x"},
        {"plugged and unplugged", false, {S::kLibraryAdd, S::kAdd, S::kLibraryDrop, S::kRemove}, std::nullopt},
        {"removed only", true, {S::kLibraryDrop, S::kRemove}, std::nullopt},
        {"changed", true, {S::kLibraryRename, S::kChange}, "renamed"},
        {"changed but unknown", false, {S::kLibraryAdd, S::kChange}, std::nullopt},
        {"added but gone again in the library", false, {S::kLibraryAdd, S::kAdd, S::kLibraryDrop}, std::nullopt},
        {"added twice", false, {S::kLibraryAdd, S::kAdd, S::kAdd}, "x"},
        // One notification listing the device as added and as removed.
        {"unplugged and plugged back in one notification", true,
         {S::kLibraryDrop, S::kLibraryRename, S::kAddAndRemove}, "renamed"},
        {"plugged and unplugged in one notification", false, {S::kLibraryAdd, S::kAddAndRemove}, std::nullopt},
        {"known but gone from the library, in both lists of one notification", false,
         {S::kLibraryAdd, S::kAdd, S::kLibraryDrop, S::kAddAndRemove}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        quovassim_reset();
        if (c.inMapAtStart) setDevice(x, "x");
        start();
        for (const S::Kind step : c.steps) {
            switch (step) {
                case S::kAdd: report({x}, {}, {}); break;
                case S::kChange: report({}, {x}, {}); break;
                case S::kRemove: report({}, {}, {x}); break;
                case S::kAddAndRemove: report({x}, {}, {x}); break;
                case S::kLibraryAdd: setDevice(x, "x"); break;
                case S::kLibraryDrop: quovassim_removeDevice(&x); break;
                case S::kLibraryRename: setDevice(x, "renamed", false); break;
            }
        }
        const DAQDeviceMap devices = cache_.getDevices();
        if (c.expected) {
            ASSERT_EQ(devices.count(x), 1u);
            EXPECT_EQ(devices.at(x).alias, *c.expected);
        } else {
            EXPECT_EQ(devices.count(x), 0u);
        }
        cache_.teardown();
    }
}

// failNext fails one call of each named function. Device 2's alias and device 3's presence fail,
// and each of those devices is skipped while device 1's rename still goes through.
TEST_F(DAQInfoCacheTest, ADeviceWhoseQueriesFailWhileApplyingIsPassedOver) {
    setDevice(makeId(1), "one");
    start();
    setDevice(makeId(2), "two");
    setDevice(makeId(3), "three");
    setDevice(makeId(1), "one renamed");
    report({makeId(2), makeId(3)}, {makeId(1)}, {});
    quovassim_failNext("StradaStorage_getDeviceAlias", -52008, 1);
    quovassim_failNext("StradaStorage_getIsNotPresentStatus", -52008, 1);
    // Device 2's alias fails, device 3's presence fails, device 1 changes.
    EXPECT_EQ(aliases(cache_.getDevices()), (std::vector<std::string>{"one renamed"}));
}

// Only IFItems whose product id is 0x4E03 or 0x4E08 are named, in the order they were added;
// 0x4E04, 0x4E05, a PlainItem with 0x4E03 and an item without a product id are left out. The
// handler gets the same notification.
TEST_F(DAQInfoCacheTest, ANotificationTellsTheIFModulesTakingAnLOAndLeavesTheMapAlone) {
    items_.add(new IFItem("if-4712", 0x4E03u));
    items_.add(new IFItem("if-4711", 0x4E04u));
    items_.add(new IFItem("if-4713", 0x4E08u));
    items_.add(new PlainItem("not-an-if-item", 0x4E03u));
    items_.add(new PlainItem("no-product-id", std::nullopt));
    items_.add(new IFItem("head", 0x4E05u));
    setDevice(makeId(1), "lo");
    start();

    const GUID lo = makeId(1);
    quovassim_removeDevice(&lo);
    report({}, {}, {lo});
    const std::vector<Notification> expected{{3u, {"if-4712", "if-4713"}}};
    EXPECT_EQ(items_.journal.entries(), expected);
    EXPECT_EQ(handler_.journal.entries(), expected);
    // The notification alone leaves the map as it was: findById still finds the removed device
    // until getDevices applies the removal.
    EXPECT_TRUE(cache_.findById(makeId(1)));
    EXPECT_FALSE(cache_.getDevices().count(makeId(1)));
}

// With no matching items the notification is still passed on to both the items and the handler,
// with an empty list.
TEST_F(DAQInfoCacheTest, ANotificationWithoutSuchItemsIsStillPassedOnEmpty) {
    items_.add(new IFItem("if-4711", 0x4E04u));
    start();
    report({makeId(5)}, {}, {});
    const std::vector<Notification> expected{{3u, {}}};
    EXPECT_EQ(items_.journal.entries(), expected);
    EXPECT_EQ(handler_.journal.entries(), expected);
}

// The debug lines written while the test below runs (from the library's thread).
std::mutex gLinesMutex;
// Filled from the library's thread and read from the test thread, so every access goes through
// gLinesMutex.
std::vector<std::string> gLines;
void keepLine(const char* line) {
    std::lock_guard<std::mutex> lock(gLinesMutex);
    gLines.emplace_back(line);
}
std::size_t keptLines() {
    std::lock_guard<std::mutex> lock(gLinesMutex);
    return gLines.size();
}

// The unreadable item's debug line is written below the default threshold, so three notifications
// write nothing; with the threshold at 0, one notification writes exactly one line. The IF item is
// told each of the four times.
TEST_F(DAQInfoCacheTest, AnItemWithoutAReadableProductIdIsNotReportedAtEveryNotificationByDefault) {
    items_.add(new PlainItem("no-product-id", std::nullopt));
    items_.add(new IFItem("if-4712", 0x4E03u));
    start();
    // The debug settings are process-wide; the Restore destructor puts them back when the test
    // ends, even after a failed check.
    const qvsdbg_Settings saved = *qvsdbg_settings();
    struct Restore {
        qvsdbg_Settings settings;
        ~Restore() { *qvsdbg_settings() = settings; }
    } restore{saved};
    qvsdbg_settings()->output = &keepLine;
    {
        std::lock_guard<std::mutex> lock(gLinesMutex);
        gLines.clear();
    }
    for (int notification = 0; notification < 3; ++notification) report({makeId(5)}, {}, {});
    EXPECT_EQ(keptLines(), 0u);
    // Still there for whoever lowers the threshold.
    qvsdbg_settings()->threshold = 0;
    report({makeId(6)}, {}, {});
    EXPECT_EQ(keptLines(), 1u);
    // The readable item is told every time.
    const std::vector<Notification> expected(4, Notification{3u, {"if-4712"}});
    EXPECT_EQ(items_.journal.entries(), expected);
}

// A producer thread changes the library and posts notifications while this thread keeps calling
// getDevices until half the rounds have been delivered. Once everything has arrived, the cache
// must match the library's final contents exactly, whatever order applying and callbacks took.
TEST_F(DAQInfoCacheTest, CallbacksDuringGetDevicesLeaveTheLibrarysFinalState) {
    start();
    constexpr int kRounds = 400;
    constexpr std::uint32_t kIds = 24;
    // What the library holds at the end, by identifier.
    std::map<std::uint32_t, std::string> library;
    std::thread producer([&] {
        // A fixed seed gives the same sequence on every run; identifiers run from 1 to 24, so
        // devices are added and removed many times over.
        std::mt19937 random(7);
        for (int round = 0; round < kRounds; ++round) {
            const std::uint32_t number = random() % kIds + 1;
            const GUID id = makeId(number);
            const bool add = random() % 2 == 0;
            if (add) {
                library[number] = "lo-" + std::to_string(round);
                setDevice(id, library[number]);
            } else {
                library.erase(number);
                quovassim_removeDevice(&id);
            }
            // An added device is reported as added and changed, so that a
            // new alias reaches a device the cache already holds.
            quovassim_post(kLO, add ? &id : nullptr, add ? 1 : 0, add ? &id : nullptr, add ? 1 : 0,
                           add ? nullptr : &id, add ? 0 : 1);
        }
    });
    while (quovassim_callbacks() < static_cast<std::uint32_t>(kRounds) / 2) cache_.getDevices();
    // `library` is written only by the producer until it is joined; the flush then ensures every
    // posted notification has been delivered before the final read.
    producer.join();
    quovassim_flush();

    std::map<std::uint32_t, std::string> cached;
    // Keyed by Data1, the field makeId sets from the producer's number.
    for (const auto& entry : cache_.getDevices()) cached[entry.first.Data1] = entry.second.alias;
    EXPECT_EQ(cached, library);
}

// ---------------------------------------------------------------------------
// Teardown

TEST_F(DAQInfoCacheTest, NothingArrivesAfterTeardownAndTeardownWaitsForACallbackInFlight) {
    // The IF item makes the callback reach the item cache, where the hook below blocks it.
    items_.add(new IFItem("if-4712", 0x4E03u));
    start();
    // Another observer of the library keeps its thread running, so that
    // only the release itself can hold teardown back.
    void* const bystander = DAQStorageObserver_registerObserver(&ignoreChange, nullptr, nullptr, nullptr, 0x4E02);
    // The bystander registers under 0x4E02, so it receives no notifications for kLO.
    ASSERT_NE(bystander, nullptr);

    // The callback stops inside the item cache until teardown is waiting.
    std::mutex mutex;
    std::condition_variable changed;
    bool inCallback = false;
    bool mayLeave = false;
    // Handshake: the callback reports that it is inside, then waits until the test sets mayLeave.
    items_.onGetItems([&] {
        std::unique_lock<std::mutex> lock(mutex);
        inCallback = true;
        changed.notify_all();
        changed.wait(lock, [&] { return mayLeave; });
    });
    const GUID first = makeId(1);
    // Posting device 1 starts the callback, which then blocks in the hook.
    quovassim_post(kLO, &first, 1, nullptr, 0, nullptr, 0);
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Fails after kPatience instead of hanging if the callback never starts.
        ASSERT_TRUE(changed.wait_for(lock, storagetest::kPatience, [&] { return inCallback; }));
    }
    std::atomic<bool> tornDown{false};
    std::size_t notificationsWhenTornDown = 0;
    // Teardown runs on its own thread and records how many notifications the handler had received
    // by the time it returned.
    std::thread stopper([&] {
        cache_.teardown();
        notificationsWhenTornDown = handler_.journal.entries().size();
        tornDown = true;
    });
    while (quovassim_callCount("DAQStorageObserver_releaseObserver") == 0) std::this_thread::yield();
    // Long enough for a teardown that does not wait to come back.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The release has been called and 100 ms have passed, yet teardown must still be waiting for
    // the blocked callback.
    EXPECT_FALSE(tornDown.load());
    {
        std::lock_guard<std::mutex> lock(mutex);
        mayLeave = true;
    }
    changed.notify_all();
    stopper.join();
    // The hook is cleared so later item-cache use does not block.
    items_.onGetItems(nullptr);

    // One notification means the blocked callback finished before teardown returned.
    EXPECT_EQ(notificationsWhenTornDown, 1u) << "teardown returned before the callback ended";
    // Only the bystander is still registered, so the library's thread keeps running for the check
    // below.
    EXPECT_EQ(quovassim_observers(), 1u);
    const std::uint32_t callbacks = quovassim_callbacks();
    const GUID second = makeId(2);
    quovassim_post(kLO, &second, 1, nullptr, 0, nullptr, 0);
    quovassim_flush();
    // A notification posted after teardown reaches no callback of the cache, and the handler's
    // journal stays at one.
    EXPECT_EQ(quovassim_callbacks(), callbacks);
    EXPECT_EQ(handler_.journal.entries().size(), 1u);
    // Teardown also empties the device map.
    EXPECT_TRUE(cache_.getDevices().empty());

    // With the last observer released, the library's callback thread must stop.
    DAQStorageObserver_releaseObserver(bystander);
    EXPECT_EQ(quovassim_observers(), 0u);
    EXPECT_FALSE(quovassim_callbackThreadRunning());
}

// Teardown works without a registered observer and can be called twice; each time the map is empty
// and no release is counted as bad.
TEST_F(DAQInfoCacheTest, TeardownWithoutRegistrationAndTwiceIsHarmless) {
    setDevice(makeId(1), "lo");
    ASSERT_EQ(cache_.init(&items_, &handler_, kLO), 0);
    cache_.rebuild();
    cache_.teardown();
    EXPECT_TRUE(cache_.getDevices().empty());
    cache_.teardown();
    EXPECT_EQ(quovassim_badReleases(), 0u);
}

}  // namespace
