// The expert object end to end over the stand-in libraries: start-up and
// shutdown (threads, descriptors, file locks), the item requests over
// simulated accessories, creation checks and the error translation. The
// program runs with the standard shared-state and multi-arch library
// directories moved into a fresh root (see the relocated main), so the
// production file names are used as they stand and no FPGA-I/O expert is
// registered.
#include "OrvelVudEVIExpertTestSupport.h"
#include "../../libs/qvjsonconfig/tests/SyncTestSupport.h"

#include <orvelexpert/OrvelVudEVIExpert.h>
#include <orvelexpert/PropertyTags.h>
#include <orvelexpert/PluginTolm.h>
#include <orvelexpert/nUtils.h>

#include <notifysink/recordingsink.h>
#include <qverr/exception.h>
#include <qvhtl/languages.h>
#include <qvkzl/errors.h>
#include <qvzarp/changecallback.h>
#include <qvzarp/devicelist.h>
#include <qvxlator/statusDescription.h>
#include <vudevicpp/expertadapter.h>
#include <vudevicpp/hresultexception.h>
#include <vudevicpp/notificationhandler.h>
#include <vudevicpp/propertybag.h>
#include <vudevicpp/propertybaghandle.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

// The exported factory. It hands back through `out` an object that the lifecycle test treats as an
// IkzSysExpert2, drives through Initialize and Uninitialize, and ends with Release.
extern "C" HRESULT createOrvelVudEVIExpert(void** out);

namespace {

using namespace orvelexperttest;
using OrvelVudEVIExpert::hresultOfStatusCode;
using OrvelVudEVIExpert::kTagModel;
using OrvelVudEVIExpert::kTagSimulated;
using OrvelVudEVIExpert::kTagVendor;

// Item name of the simulated IF module that SetUp writes into the main configuration. getItemNames
// lists it, so createHead skips it when looking for the new head, and it is the parent every head
// request names.
constexpr char kParentToken[] = "{5A0B1C2D-3E4F-4A5B-8C6D-7E8F9A0B1C2D}";
constexpr char kParentUuid[] = "{3c1d5e7f-9a2b-4c6d-8e0f-1a3b5c7d9e2f}";
// Short names for the tags the requests and checks below use most.
constexpr std::uint32_t kTagName = OrvelVudEVIExpert::kTagAliasOrResourceName;
constexpr std::uint32_t kTagParent = OrvelVudEVIExpert::kTagParentOrChassis;
constexpr std::uint32_t kTagPort = OrvelVudEVIExpert::kTagSlotOrPort;
// A slowly filled accessory property (last calibration time) and a fast one.
constexpr std::uint32_t kSlowTag = OrvelVudEVIExpert::kTagLastCalibration;
// The model is answered from what is already stored, with no fill queued
// (FastTagsAnswerAtOnceWithoutNotification).
constexpr std::uint32_t kFastTag = kTagModel;

// Source location given to the status exceptions that the translation tests throw.
const qverr::SourceLocation kHere = {__FILE__, __LINE__, "qvorvelvudeviexpert", "test"};

// Each test gets emptied expert directories (the ExpertTree constructor), a recording sink behind
// a synchronous handler, and an expert built only when the test calls start() or constructs one
// itself.
class ExpertTest : public ::testing::Test {
  protected:
    // The configuration is written before any expert exists, so the expert reads it during
    // construction.
    void SetUp() override {
        // One simulated IF module in the main configuration: the parent of
        // the radio heads the tests create.
        writeFile(tree_.mainFile(), configuration(simulatedModuleMember(kParentToken, "SimIF", kParentUuid)));
        sink_ = notifysink::RecordingSink::create();
        handler_.setSink(sink_);
    }
    // The expert goes first, so none of its threads can still deliver when the sink is detached
    // from the handler and its reference is released.
    void TearDown() override {
        expert_.reset();
        handler_.clearSink();
        sink_->Release();
    }

    // The new expert is constructed before the old one is destroyed, so a test that must never
    // have two at once resets expert_ first. If construction throws, expert_ keeps its old value
    // and the exception reaches the test.
    OrvelVudEVIExpert::OrvelVudEVIExpert& start() {
        expert_.reset(new OrvelVudEVIExpert::OrvelVudEVIExpert(&handler_, tree_.locations()));
        return *expert_;
    }

    // Creates a simulated radio head behind the parent and returns its name.
    std::string createHead(std::int32_t port = 0) {
        // The result of createItem is ignored: the new head is found by its name instead.
        std::string message;
        expert_->createItem(request("QV Vadr-8361", kParentToken, port), message);
        vudevicpp::TextList names;
        expert_->getItemNames(names);
        // The first listed name that is neither the parent nor a head returned before. For
        // example, with names {parent, h1, h2, h3} and heads_ = {h1, h2}, the result is h3. This
        // needs each call to add exactly one item.
        for (const std::string& name : names)
            if (name != kParentToken && std::find(heads_.begin(), heads_.end(), name) == heads_.end()) {
                heads_.push_back(name);
                return name;
            }
        // The test goes on with an empty name, so later lookups fail as well.
        ADD_FAILURE() << "no new item";
        return std::string();
    }

    // Deliveries of kind 3 naming `name`.
    std::size_t changedNotifications(const std::string& name) const {
        // Each byte becomes one wide character. This matches the stored names only for ASCII
        // names, such as the brace tokens used here.
        const std::wstring wide(name.begin(), name.end());
        std::size_t count = 0;
        // Counts deliveries, not occurrences: a delivery that lists the name twice still counts
        // once.
        for (const notifysink::Delivery& delivery : sink_->deliveries())
            if (delivery.kind == vudevicpp::kNotifyItemsChanged &&
                std::find(delivery.names.begin(), delivery.names.end(), wide) != delivery.names.end())
                ++count;
        return count;
    }

    // Declared first, so it is destroyed last, after the expert that uses its directories.
    ExpertTree tree_;
    // Built with no sink. SetUp attaches the recording sink and TearDown detaches it.
    vudevicpp::SyncNotificationHandler handler_{nullptr};
    notifysink::RecordingSink* sink_ = nullptr;
    std::unique_ptr<OrvelVudEVIExpert::OrvelVudEVIExpert> expert_;
    // Names createHead has already returned, in creation order.
    std::vector<std::string> heads_;
};

// ---- start-up and shutdown --------------------------------------------------

TEST_F(ExpertTest, IdentityIsFixed) {
    OrvelVudEVIExpert::OrvelVudEVIExpert& expert = start();
    EXPECT_EQ(expert.getName(), "qv-orvel");
    EXPECT_EQ(expert.getSecondaryName(), "qv-orvel");
    EXPECT_EQ(expert.getVersion(), "1.0");
    GUID first{};
    GUID second{};
    expert.getGuid(&first);
    // The first expert is gone before the second starts, so the GUID cannot come from shared live
    // state.
    expert_.reset();
    start().getGuid(&second);
    // Compares the GUIDs byte by byte. The Data1 check below rules out two equal all-zero GUIDs.
    EXPECT_EQ(0, std::memcmp(&first, &second, sizeof first));
    EXPECT_NE(first.Data1, 0u);
}

// The baseline is taken before the expert exists, and the names are read before start so that only
// threads added by the expert are counted.
TEST_F(ExpertTest, RunsExactlyTheNamedThreadsAndJoinsThemAll) {
    const std::size_t threads = baselineThreadCount();
    const auto before = threadNames();
    start();
    // Workers ("qvorvelvudeviexpert::Worker"), pollers and handlers
    // ("qvorvelvudeviexpert") share their first 15 bytes, as do the two
    // plug-and-play threads. A thread names itself once it runs. The
    // storage library's observer thread is the library's own and keeps the
    // process's name.
    const std::map<std::string, int> expected = {{"qvorvelvudeviex", 9}, {"OrvelVudEviExpe", 2}};
    std::string processName = readFile("/proc/self/comm");
    if (!processName.empty() && processName.back() == '\n') processName.pop_back();
    std::map<std::string, int> added;
    // Polls for up to 200 × 5 ms = 1 s. Until a thread renames itself it shows the name it
    // inherited from the process. That name is erased below, so `added` stays short until every
    // thread has named itself.
    for (int attempt = 0; attempt < 200; ++attempt) {
        added = threadsAdded(before);
        // Erasing the key drops any number of threads that still carry the process's name, the
        // storage observer included.
        added.erase(processName);
        if (added == expected) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(added, expected);
    expert_.reset();
    // Destruction must join every thread it started, so the count comes back to the baseline.
    EXPECT_EQ(threadCountSettlingAt(threads), threads);
}

TEST_F(ExpertTest, CreatesAMissingProductConfigurationAndReleasesItsLock) {
    // With the file gone, the expert has to create it during construction. The "version" check
    // below shows that it writes a full document, not an empty file.
    std::filesystem::remove(tree_.mainFile());
    start();
    ASSERT_TRUE(fileExists(tree_.mainFile()));
    EXPECT_NE(readFile(tree_.mainFile()).find("\"version\""), std::string::npos);
    expert_.reset();
    // Run in another process, so the checks see the lock that the expert's destruction released,
    // not a lock this process could take again itself.
    EXPECT_TRUE(otherProcessCanLock(tree_.mainFile()));
    EXPECT_TRUE(otherProcessCanLock(tree_.headFile()));
}

// A step in the middle fails (the head directory is missing): the queue
// workers are joined and the main configuration is unlocked.
TEST_F(ExpertTest, FailedConstructionIsUndone) {
    // The ExpertTree constructor created this directory. Without it, construction stops partway
    // with -52006, after the earlier steps have run. The baselines are taken after the removal and
    // before start.
    std::filesystem::remove_all(tree_.headDirectory());
    const std::size_t threads = baselineThreadCount();
    const std::size_t descriptors = descriptorCount();
    std::int32_t code = 0;
    try {
        start();
    } catch (const qverr::Exception& e) {
        code = e.code();
    }
    EXPECT_EQ(code, -52006);
    // Settling is needed because joined workers can linger briefly in the task list.
    EXPECT_EQ(threadCountSettlingAt(threads), threads);
    EXPECT_EQ(descriptorCount(), descriptors);
    EXPECT_TRUE(otherProcessCanLock(tree_.mainFile()));
}

// The exported library's factory over the production places, through the
// adapter: every Uninitialize leaves the process as it was.
TEST(ExpertLifecycle, HundredInitializeUninitializeCyclesLeaveNoThreadOrDescriptor) {
    // Provides the emptied production directories, even though this test has no fixture.
    ExpertTree tree;
    void* object = nullptr;
    ASSERT_EQ(createOrvelVudEVIExpert(&object), S_OK);
    IkzSysExpert2* const expert = static_cast<IkzSysExpert2*>(object);
    // The first cycle loads the libraries that stay loaded.
    ASSERT_EQ(expert->Initialize(), S_OK);
    ASSERT_EQ(expert->Uninitialize(), S_OK);
    // The baseline is taken after the first cycle, so libraries loaded once and kept are not
    // counted as a leak.
    const std::size_t threads = threadCount();
    const std::size_t descriptors = descriptorCount();
    for (int cycle = 0; cycle < 100; ++cycle) {
        ASSERT_EQ(expert->Initialize(), S_OK) << cycle;
        ASSERT_EQ(expert->Uninitialize(), S_OK) << cycle;
        // Checked on every cycle, so the failure message names the first cycle that leaves a
        // thread or descriptor behind.
        ASSERT_EQ(threadCountSettlingAt(threads), threads) << cycle;
        ASSERT_EQ(descriptorCount(), descriptors) << cycle;
    }
    // Drops the reference the factory returned.
    expert->Release();
}

// The main configuration's handler tells the simulated-device plug-in, so an
// FPGA-driver host listening through the plug-in's exports hears of an edit
// that another process saved.
TEST_F(ExpertTest, FpgaDriverHostHearsAnotherProcessEditTheMainConfiguration) {
    // onChange may run on a plug-in thread, so the counter is atomic.
    struct Listener final : qvzarp::IChangeCallback {
        void onChange() override { ++calls; }
        std::atomic<int> calls{0};
    } listener;
    start();
    // The plug-in is used in-process, as a driver host would use it through its exports. Zero is
    // success.
    ASSERT_EQ(qvzarp_initializePlugin(), 0);
    qvzarp::IDeviceList* list = nullptr;
    ASSERT_EQ(qvzarp_getPluginInterface(0, &list), 0);
    ASSERT_NE(list, nullptr);
    nQVAPALS100::tStatus status;
    // Registration reports its result through `status`, not by throwing.
    list->registerCallback(&listener, status);
    ASSERT_EQ(status.code, 0);

    // The same member with only the alias changed, so the reload sees a valid document.
    const std::string edited = configuration(simulatedModuleMember(kParentToken, "Renamed", kParentUuid));
    const std::string path = tree_.mainFile();
    // The edit comes from a separate process, as the test's name requires. The child runs no test
    // assertions.
    const pid_t child = fork();
    if (child == 0) {
        // Saved in place under the file's lock, as a cooperating editor does.
        const int fd = ::open(path.c_str(), O_WRONLY);
        // Each step runs only if the one before succeeded. Truncating before writing ensures that
        // a shorter document leaves no tail of the old one.
        const bool written = fd >= 0 && ::flock(fd, LOCK_EX) == 0 && ::ftruncate(fd, 0) == 0 &&
                             ::pwrite(fd, edited.data(), edited.size(), 0) == static_cast<ssize_t>(edited.size());
        // _exit leaves the child without running the test runner's exit handlers or destructors
        // copied from the parent.
        _exit(written && ::close(fd) == 0 ? 0 : 1);
    }
    int exitStatus = -1;
    ASSERT_EQ(waitpid(child, &exitStatus, 0), child);
    // Waiting for the listener makes sense only if the child really saved the file.
    ASSERT_TRUE(WIFEXITED(exitStatus) && WEXITSTATUS(exitStatus) == 0);
    // Waits up to 500 × 10 ms = 5 s for the change to travel from the file watch through the
    // plug-in.
    for (int wait = 0; wait < 500 && listener.calls.load() == 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // At least one call: a single save may be reported more than once.
    EXPECT_GE(listener.calls.load(), 1);

    // Unregistered before the list is released and the plug-in finalized, so no callback can reach
    // `listener` once it goes out of scope.
    list->unregisterCallback(&listener);
    list->release();
    EXPECT_EQ(qvzarp_finalizePlugin(), 0);
}

TEST_F(ExpertTest, CreatesASimulatedIFModule) {
    start();
    // A chassis-and-slot parent ("PXI1", slot 4), not an item name, unlike a head request.
    vudevicpp::PropertyBagHandle ifModule = request("QV PXIe-4711", "PXI1", 4);
    ifModule.setString(kTagName, "bench-if");
    std::string message;
    vudevicpp::PropertyTagSet accepted;
    expert_->validateCreateItem(ifModule, accepted, message);
    // A name given in the request is among the accepted tags.
    EXPECT_EQ(accepted.count(kTagName), 1u);
    const vudevicpp::PropertyBagHandle bag = expert_->createItem(ifModule, message);
    EXPECT_EQ(bag.getString(kTagModel), "QV PXIe-4711");
    vudevicpp::TextList names;
    expert_->getItemNames(names);
    // The fixture's module plus the new one.
    EXPECT_EQ(names.size(), 2u);
    EXPECT_NE(readFile(tree_.mainFile()).find("bench-if"), std::string::npos);

    // A real module cannot be created, whatever its model checks say.
    vudevicpp::PropertyBagHandle real = request("QV PXIe-4711", "PXI1", 5);
    // Differs from the accepted request only in the simulated flag.
    real.setBool(kTagSimulated, false);
    accepted.clear();
    EXPECT_EQ(static_cast<std::uint32_t>(
                  thrownHResult([&] { expert_->validateCreateItem(real, accepted, message); })),
              0x8004037Fu);
    // The accepted set is filled before the refusal is thrown, so the parent tag is already in it.
    EXPECT_EQ(accepted.count(kTagParent), 1u);  // the model checks ran first
}

// ---- error translation ------------------------------------------------------

TEST(TranslateError, StatusCodesMapToHResults) {
    const struct {
        std::int32_t code;
        std::uint32_t hresult;
    } cases[] = {
        {0, 0x80004005u},  // an exception is never a success
        {52012, 0x80004005u},
        {-1, 0x80004005u},
        {-52000, 0x8007000Eu},
        {-52002, 0x80004001u},
        {-52006, 0x80040375u},
        {-52009, 0x80040383u},
        {-52010, 0x80040383u},
        {-52020, 0x80040383u},
        {-52027, 0x80040382u},
        {-52005, 0x80004005u},
        {static_cast<std::int32_t>(qvkzl::kErrorAliasCollision), 0x8004037Bu},
        {static_cast<std::int32_t>(qvkzl::kErrorNULLPtr), 0x8004037Au},
        {static_cast<std::int32_t>(qvkzl::kErrorLeadingUnderscoreInString), 0x8004037Au},
        {static_cast<std::int32_t>(qvkzl::kErrorTrailingSpaceInString), 0x8004037Au},
        {static_cast<std::int32_t>(qvkzl::kErrorLeadingSpaceInString), 0x8004037Au},
        {static_cast<std::int32_t>(qvkzl::kErrorInvalidCharInString), 0x8004037Au},
        {static_cast<std::int32_t>(qvkzl::kErrorEmptyString), 0x8004037Au},
        {static_cast<std::int32_t>(qvkzl::kErrorNameTooLong), 0x8004037Au},
        {static_cast<std::int32_t>(qvkzl::kErrorSoftwareFault), 0x80004005u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<std::uint32_t>(hresultOfStatusCode(c.code)), c.hresult) << c.code;
}

TEST_F(ExpertTest, TranslateErrorAnswersStatusExceptionsInTheLocaleLanguage) {
    OrvelVudEVIExpert::OrvelVudEVIExpert& expert = start();
    // translateError is called inside a catch block, so it can see the exception in flight. It
    // returns the HRESULT and writes the description to `message` when one is given.
    const auto translate = [&](std::int32_t code, std::string* message) {
        try {
            throw qverr::Exception(code, kHere);
        } catch (...) {
            return expert.translateError(message);
        }
    };
    // Code 0 maps to the general failure, as in the StatusCodesMapToHResults table.
    EXPECT_EQ(static_cast<std::uint32_t>(translate(0, nullptr)), 0x80004005u);
    EXPECT_EQ(static_cast<std::uint32_t>(translate(-52006, nullptr)), 0x80040375u);

    // The description is the translator's text in the locale's language;
    // where the explanation files cannot be read, its failure leaves
    // translateError instead, as the same exception a direct description
    // throws.
    const auto describe = [](const std::function<void(std::string&)>& produce) {
        std::string text;
        try {
            produce(text);
        } catch (const qverr::Exception& e) {
            return "failure " + std::to_string(e.code()) + " " + e.what();
        }
        return "text " + text;
    };
    const struct {
        std::uint32_t lcid;
        std::int32_t language;
    } locales[] = {{0, 0}, {1036, 1}, {1049, 0}, {1041, qvhtl::kLanguageJapanese}};
    for (const auto& locale : locales) {
        expert.setLocale(locale.lcid);
        EXPECT_EQ(nUtils::languageIndexFromLcid(locale.lcid, 0), locale.language);
        HRESULT hr = 0;
        const std::string answered = describe([&](std::string& text) { hr = translate(-52000, &text); });
        const std::string expected = describe([&](std::string& text) {
            qverr::Exception raised(-52000, kHere);
            // The direct description, built with the language expected for this locale.
            qvkzl::getStatusDescription(raised.status(), locale.language, 11, text);
        });
        EXPECT_EQ(answered, expected) << locale.lcid;
        // The HRESULT exists only when translateError returned normally. The -52000 mapping is the
        // one in the translation table.
        if (answered.compare(0, 5, "text ") == 0) {
            EXPECT_EQ(static_cast<std::uint32_t>(hr), 0x8007000Eu);
        }
    }
}

TEST_F(ExpertTest, TranslateErrorLeavesOtherExceptionsAsTheyCame) {
    OrvelVudEVIExpert::OrvelVudEVIExpert& expert = start();
    // A exception that is not a status exception leaves translateError unchanged, so the test
    // expects the same std::runtime_error back.
    EXPECT_THROW(
        {
            try {
                throw std::runtime_error("not a status");
            } catch (...) {
                std::string message;
                (void)expert.translateError(&message);
            }
        },
        std::runtime_error);
}

// ---- item requests ----------------------------------------------------------

TEST_F(ExpertTest, UnknownNamesAndUnsupportedOperationsFail) {
    OrvelVudEVIExpert::OrvelVudEVIExpert& expert = start();
    std::string message;
    bool result = false;
    vudevicpp::TextList names;
    std::int32_t count = 0;
    // Each case names an unknown item or an operation the expert does not support, together with
    // the HRESULT it must throw.
    const struct {
        const char* what;
        std::function<void()> call;
        std::uint32_t hresult;
    } cases[] = {
        {"getItem", [&] { expert.getItem("nobody"); }, 0x80040375u},
        {"getItemProperties", [&] { expert.getItemProperties("nobody", {kFastTag}, true); }, 0x80040375u},
        {"resetItem", [&] { expert.resetItem("nobody", 0, result, message); }, 0x80040375u},
        {"deleteItem", [&] { expert.deleteItem("nobody", 0, result, message); }, 0x80040375u},
        {"applyItemChanges", [&] { expert.applyItemChanges("nobody", newBag(), result, message); }, 0x80040375u},
        {"importItemList", [&] { expert.importItemList(newBag(), message, names, count); }, 0x80004001u},
        {"firmwareQuery", [&] { expert.firmwareQuery("nobody", false, 0); }, 0x80004001u},
        {"firmwareQuery of an item", [&] { expert.firmwareQuery(kParentToken, true, 1); }, 0x80004001u},
    };
    for (const auto& c : cases) EXPECT_EQ(static_cast<std::uint32_t>(thrownHResult(c.call)), c.hresult) << c.what;
}

TEST_F(ExpertTest, FastTagsAnswerAtOnceWithoutNotification) {
    start();
    const std::string head = createHead();
    // With async requested, a request made only of fast tags still returns a filled bag.
    const vudevicpp::PropertyBagHandle bag = expert_->getItemProperties(head, {kFastTag}, true);
    EXPECT_EQ(bag.getString(kFastTag), "QV Vadr-8361");
    EXPECT_EQ(changedNotifications(head), 0u);
}

TEST_F(ExpertTest, SlowTagsWithAsyncPendThenNotifyOnce) {
    start();
    const std::string head = createHead();
    // A slow tag in an async request makes the call throw "pending" and queue the fill.
    EXPECT_EQ(static_cast<std::uint32_t>(
                  thrownHResult([&] { expert_->getItemProperties(head, {kFastTag, kSlowTag}, true); })),
              0x80040377u);
    // Waits for the head's own notification: any delivery would do as well when
    // one left over from the creation arrives first, and shutting down then
    // drops the fill that is still queued.
    for (int wait = 0; wait < 500 && changedNotifications(head) == 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Exactly one delivery: the fill reports once.
    ASSERT_EQ(changedNotifications(head), 1u);
    // Shutdown drains the queue: nothing more can arrive afterwards.
    expert_.reset();
    EXPECT_EQ(changedNotifications(head), 1u);
}

TEST_F(ExpertTest, SlowTagsWithoutAsyncAreFilledInTheCallersThread) {
    start();
    const std::string head = createHead();
    // Without async, the call returns only after the slow tag is filled.
    const vudevicpp::PropertyBagHandle bag = expert_->getItemProperties(head, {kSlowTag}, false);
    EXPECT_EQ(bag->HasTag(kSlowTag), S_OK);
}

TEST_F(ExpertTest, DeleteModeMinusOneOnlyChecks) {
    start();
    const std::string head = createHead();
    bool dependents = false;
    std::string message;
    // Mode -1 only checks, so the head is still listed afterwards.
    expert_->deleteItem(head, -1, dependents, message);
    vudevicpp::TextList names;
    expert_->getItemNames(names);
    EXPECT_NE(std::find(names.begin(), names.end(), head), names.end());

    // Mode 0 really deletes it.
    expert_->deleteItem(head, 0, dependents, message);
    names.clear();
    expert_->getItemNames(names);
    EXPECT_EQ(std::find(names.begin(), names.end(), head), names.end());
}

// A module arriving: its driver entries appear, then its device node; the
// plug-and-play pair makes the main configuration reload with it, and the
// host is told of a new device.
TEST_F(ExpertTest, ArrivingDeviceNodeReachesTheHostAsAnAddedDevice) {
    qvjsonconfig::test::FakeDriverTree driver;
    // Everything as in the fixture except the driver root, which points at the fake tree. The
    // expert is therefore built here directly instead of through start().
    OrvelVudEVIExpert::ExpertLocations where = tree_.locations();
    where.driverRoot = driver.root();
    expert_.reset(new OrvelVudEVIExpert::OrvelVudEVIExpert(&handler_, where));
    // The driver entries come first, then the device node, in the order of a real arrival.
    driver.addDevice("qv-4");
    writeFile(where.deviceDirectory + "/qv-4\\drover_qv4711k\\0", "");
    bool added = false;
    // Polls for up to 5 s for any items-added delivery.
    for (int wait = 0; wait < 500 && !added; ++wait) {
        for (const notifysink::Delivery& delivery : sink_->deliveries())
            added = added || delivery.kind == vudevicpp::kNotifyItemsAdded;
        if (!added) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(added);
}

// Shutdown while every producer is busy: queued attribute updates, a device
// node arriving, an edit of the head file. Destruction completes and
// nothing reaches the host afterwards.
TEST_F(ExpertTest, ShutdownWhileBusyDeliversNothingAfterwards) {
    start();
    std::vector<std::string> heads;
    // Four heads on ports 0 to 3, so every create adds a new item.
    for (int port = 0; port < 4; ++port) heads.push_back(createHead(port));
    // The saved text is written back unchanged below, which counts as an edit of the head file.
    const std::string headFile = readFile(tree_.headFile());
    for (const std::string& head : heads)
        EXPECT_EQ(static_cast<std::uint32_t>(
                      thrownHResult([&] { expert_->getItemProperties(head, {kSlowTag}, true); })),
                  0x80040377u);
    writeFile(tree_.locations().deviceDirectory + "/pxi1slot2\\drover_qv4711k\\0", "");
    writeFile(tree_.headFile(), headFile);
    expert_.reset();
    // Counted after destruction. A 50 ms wait with no new delivery shows that no producer outlived
    // the expert.
    const std::size_t delivered = sink_->deliveryCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(sink_->deliveryCount(), delivered);
    EXPECT_TRUE(otherProcessCanLock(tree_.mainFile()));
}

// ---- creation ---------------------------------------------------------------

TEST_F(ExpertTest, ValidateCreateItemAcceptsByTheRequest) {
    OrvelVudEVIExpert::OrvelVudEVIExpert& expert = start();
    std::string message;
    // A valid head request has exactly these five tags.
    const vudevicpp::PropertyTagSet base = {kTagModel, kTagSimulated, kTagVendor, kTagParent, kTagPort};

    vudevicpp::PropertyTagSet accepted;
    expert.validateCreateItem(request("QV Vadr-8361", kParentToken, 0), accepted, message);
    EXPECT_EQ(accepted, base);

    vudevicpp::PropertyBagHandle named = request("QV Vadr-8361", kParentToken, 0);
    // Even an empty name makes the name tag accepted.
    named.setString(kTagName, "");
    vudevicpp::PropertyTagSet withName = base;
    withName.insert(kTagName);
    accepted.clear();
    expert.validateCreateItem(named, accepted, message);
    EXPECT_EQ(accepted, withName);

    vudevicpp::PropertyBagHandle lowerVendor = request("QV Vadr-8361", kParentToken, 0);
    // The vendor is compared without regard to case.
    lowerVendor.setString(kTagVendor, "tAVRIX");
    accepted.clear();
    expert.validateCreateItem(lowerVendor, accepted, message);
    EXPECT_EQ(accepted, base);

    accepted.clear();
    // An unknown model is refused without an exception: nothing is accepted.
    expert.validateCreateItem(request("QV Vadr-8362", kParentToken, 0), accepted, message);
    EXPECT_TRUE(accepted.empty());
}

// The same checks guard a direct create: nothing is written for a request
// validation refuses.
TEST_F(ExpertTest, RefusedRequestsAreRefusedByCreateToo) {
    OrvelVudEVIExpert::OrvelVudEVIExpert& expert = start();
    // Each case starts from a valid head request and changes one thing.
    const auto with = [](const std::function<void(vudevicpp::PropertyBagHandle&)>& change) {
        vudevicpp::PropertyBagHandle bag = request("QV Vadr-8361", kParentToken, 0);
        change(bag);
        return bag;
    };
    const struct {
        const char* what;
        vudevicpp::PropertyBagHandle bag;
        std::uint32_t hresult;
    } cases[] = {
        {"not simulated", with([](vudevicpp::PropertyBagHandle& b) { b.setBool(kTagSimulated, false); }), 0x8004037Fu},
        {"other vendor", with([](vudevicpp::PropertyBagHandle& b) { b.setString(kTagVendor, "Other"); }), 0x8004037Fu},
        {"leading underscore", with([](vudevicpp::PropertyBagHandle& b) { b.setString(kTagName, "_head"); }),
         0x8004037Fu},
        {"inner space", with([](vudevicpp::PropertyBagHandle& b) { b.setString(kTagName, "my head"); }), 0x8004037Fu},
        {"unknown parent", with([](vudevicpp::PropertyBagHandle& b) { b.setString(kTagParent, "nobody"); }),
         0x8004037Fu},
        // The bag's own result for an absent tag.
        {"no simulated flag", with([](vudevicpp::PropertyBagHandle& b) { b->Remove(kTagSimulated); }), 0},
    };
    // Snapshot of the head file. If it is unchanged at the end, no refused create wrote anything.
    const std::string headFile = readFile(tree_.headFile());
    for (const auto& c : cases) {
        std::string message;
        vudevicpp::PropertyTagSet accepted;
        const HRESULT validated = thrownHResult([&] { expert.validateCreateItem(c.bag, accepted, message); });
        const HRESULT created = thrownHResult([&] { expert.createItem(c.bag, message); });
        // Both paths run the same checks, so they throw the same HRESULT.
        EXPECT_EQ(validated, created) << c.what;
        if (c.hresult != 0) {
            EXPECT_EQ(static_cast<std::uint32_t>(created), c.hresult) << c.what;
        }
        EXPECT_LT(created, 0) << c.what;
    }
    EXPECT_EQ(readFile(tree_.headFile()), headFile);
}

TEST_F(ExpertTest, CreatesHeadAndSwitchAsItems) {
    start();
    std::string message;
    // The head is created on port 1 and the switch below on port 0.
    const vudevicpp::PropertyBagHandle head = expert_->createItem(request("QV Vadr-8361", kParentToken, 1), message);
    EXPECT_EQ(head.getString(kTagModel), "QV Vadr-8361");
    vudevicpp::TextList names;
    expert_->getItemNames(names);
    ASSERT_EQ(names.size(), 2u);
    // The two names are the fixture's module and the new head. The head is the one that is not the
    // parent.
    const std::string headName = names.front() != kParentToken ? names.front() : names.back();
    const vudevicpp::PropertyBagHandle rfSwitch =
        expert_->createItem(request("QV Plov-9047", headName, 0), message);
    EXPECT_EQ(rfSwitch.getString(kTagModel), "QV Plov-9047");
    names.clear();
    expert_->getItemNames(names);
    // The switch, created under the head, is listed as an item as well.
    EXPECT_EQ(names.size(), 3u);
    // A model that is not creatable names no item.
    EXPECT_EQ(static_cast<std::uint32_t>(
                  thrownHResult([&] { expert_->createItem(request("QV Vadr-8362", kParentToken, 0), message); })),
              0x80040375u);
}

}  // namespace
