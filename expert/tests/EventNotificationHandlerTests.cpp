/*
 * Tests EventNotificationHandler, which turns a batch of configuration changes into marks on an
 * item cache and notifications to a host, and tests itemNamesOfTokens, which maps configuration
 * tokens to item names. RecordingCache and RecordingHost both write to one shared, ordered
 * Journal, so a test can check that the cache hears of a kind before the host does. PlugInProbe
 * installs a registry for the simulated plug-in, counts its callbacks and reads its changed flag.
 * The batch tests call deliver directly with no configuration. The other tests run the handler on
 * a HandlerThread over real configurations and wait on the Journal before stopping it.
 */
#include <orvelexpert/ConfigurationSources.h>
#include <orvelexpert/EventNotificationHandler.h>
#include <orvelexpert/SimulatedAccessoryConfiguration.h>
#include <orvelexpert/simZARPPluginClient.h>
#include <qvapal/thread.h>
#include <qvjsonconfig/afaWrappers/DirectoryPoller.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>

#include "../../libs/qvjsonconfig/tests/SyncTestSupport.h"
#include "TestSupport.h"

namespace {

using namespace orvelexperttest;
using OrvelVudEVIExpert::EventNotificationHandler;
using qvjsonconfig::ChangeMap;
using qvjsonconfig::test::kPatience;

// Only tokens that begin with the upper-case "PCI:" or "USB:" change, and only at their first "/".
// For example, "USB:a/b/c" becomes "USB:a-b/c", while "pci:a/b", "SIM:1/x", braced names, a bare
// "PCI" and the empty string come back unchanged.
TEST(ItemNamesOfTokens, ReplaceTheFirstSlashOfBusTokensOnly) {
    const struct {
        const char* token;
        const char* name;
    } cases[] = {
        {"PCI:VEN_7F3A&DEV_3D91&SUBSYS_7F3A4E04&REV_01/S", "PCI:VEN_7F3A&DEV_3D91&SUBSYS_7F3A4E04&REV_01-S"},
        {"USB:a/b/c", "USB:a-b/c"},
        {"PCI:/", "PCI:-"},
        {"PCI:no-slash", "PCI:no-slash"},
        {"pci:a/b", "pci:a/b"},
        {"SIM:1/x", "SIM:1/x"},
        {"{6F1C2D3E-0000-4000-8000-00000000000A}", "{6F1C2D3E-0000-4000-8000-00000000000A}"},
        {"PCI", "PCI"},
        {"", ""},
    };
    for (const auto& c : cases) {
        // Streaming the token names the failing case in the failure message.
        EXPECT_EQ(OrvelVudEVIExpert::itemNamesOfTokens({c.token}), std::vector<std::string>{c.name}) << c.token;
    }
    // Several tokens map one by one and keep their order; "B/C" has no bus prefix, so it keeps its
    // slash.
    EXPECT_EQ(OrvelVudEVIExpert::itemNamesOfTokens({"USB:1/2", "B/C"}), (std::vector<std::string>{"USB:1-2", "B/C"}));
}

// ---- recording item cache and host side -----------------------------------------------

// What reached the item cache and the notification handler, in arrival
// order: "cache <kind> <names>" and "host <kind> <names>".
class Journal {
  public:
    void add(const char* who, std::uint32_t kind, const std::vector<std::string>& names) {
        // The line is built before the lock is taken, so the critical section only appends.
        std::string line = std::string(who) + " " + std::to_string(kind);
        for (const std::string& name : names) line += " " + name;
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(line);
        // Wakes every waitFor, which rechecks its count under the same mutex.
        changed_.notify_all();
    }
    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    // Waits until at least `count` lines arrived.
    bool waitFor(std::size_t count) const {
        std::unique_lock<std::mutex> lock(mutex_);
        // Returns false when kPatience runs out first; the predicate also counts lines that
        // arrived before the wait began and guards against spurious wakeups.
        return changed_.wait_for(lock, kPatience, [&] { return lines_.size() >= count; });
    }

  private:
    // Mutable so the const readers can lock and wait.
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> lines_;
};

class RecordingCache final : public vudevicpp::ItemCacheInterface {
  public:
    // The tests send only kinds 1 to 3, so the default of 0 never throws.
    explicit RecordingCache(Journal& journal, std::uint32_t failingKind = 0)
        : journal_(journal), failingKind_(failingKind) {}

    void notify(std::uint32_t kind, const std::vector<std::string>& names) override {
        // Throwing before the journal entry means the failing kind leaves no cache line;
        // AFailedKindDoesNotStopTheOthers shows that the host then hears nothing of that kind
        // either.
        if (kind == failingKind_) throw std::bad_alloc();
        journal_.add("cache", kind, names);
    }
    // The single-name overload forwards to the list form, so both overloads share the failure and
    // the journaling.
    void notify(std::uint32_t kind, const std::string& name) override { notify(kind, std::vector<std::string>{name}); }

    // The handler only marks through notify.
    void refresh() override { unexpected(); }
    void getItemNames(std::vector<std::string>&) const override { unexpected(); }
    // The comma operator records the failure and still returns a value of the required type.
    bool isEmpty() const override { return unexpected(), true; }
    vudevicpp::ItemHolderPtr getItem(const std::string&) const override { return unexpected(), nullptr; }
    bool contains(const std::string&) const override { return unexpected(), false; }
    std::vector<vudevicpp::ItemHolderPtr> getItems() const override {
        unexpected();
        return {};
    }
    void markItemsAdded(const std::vector<std::string>&) override { unexpected(); }
    void markItemAdded(const std::string&) override { unexpected(); }
    void markItemsChanged(const std::vector<std::string>&) override { unexpected(); }
    void markItemChanged(const std::string&) override { unexpected(); }
    void markItemsRemoved(const std::vector<std::string>&) override { unexpected(); }
    void markItemRemoved(const std::string&) override { unexpected(); }

  private:
    // ADD_FAILURE is non-fatal, so the test goes on and reports every unexpected call.
    static void unexpected() { ADD_FAILURE() << "the handler used the item cache beyond notify"; }

    Journal& journal_;
    const std::uint32_t failingKind_;
};

class RecordingHost final : public vudevicpp::NotificationHandler {
  public:
    explicit RecordingHost(Journal& journal) : journal_(journal) {}
    void notify(std::uint32_t kind, const std::string& name) override { notify(kind, vudevicpp::NameList{name}); }
    void notify(std::uint32_t kind, const vudevicpp::NameList& names) override { journal_.add("host", kind, names); }
    // Claims a sink for every kind and every name list.
    bool hasSink(std::uint32_t, const vudevicpp::NameList&) override { return true; }

  private:
    Journal& journal_;
};

// Counts the pokes of the simulated FPGA-device plug-in: its process-wide
// changed flag and the listeners of the installed registry.
class PlugInProbe final : public qvzarp::IChangeCallback {
  public:
    // The registry is installed and this probe registered before the changed flag is cleared, so
    // flagged() and calls reflect only what the test itself causes.
    PlugInProbe() : registry_(std::make_shared<qvzarp::RefcountedChangeNotificationRegistry>()) {
        OrvelVudEVIExpert::createSimZARPDeviceList(registry_);
        registry_->add(this);
        OrvelVudEVIExpert::simZARPPluginClient().clearChanged();
    }
    ~PlugInProbe() {
        // Unregisters before the registry is uninstalled.
        registry_->remove(this);
        OrvelVudEVIExpert::createSimZARPDeviceList(nullptr);
    }
    void onChange() override { ++calls; }
    bool flagged() { return OrvelVudEVIExpert::simZARPPluginClient().devicesChanged(); }

    // Atomic because onChange may run on the handler thread while the test reads the count.
    std::atomic<int> calls{0};

  private:
    std::shared_ptr<qvzarp::RefcountedChangeNotificationRegistry> registry_;
};

// A handler thread that ends with the test: the configuration is stopped
// and the thread joined.
class HandlerThread {
  public:
    HandlerThread(qvjsonconfig::SynchronizedConfigurationInterface& configuration, vudevicpp::ItemCacheInterface& cache,
                  vudevicpp::NotificationHandler& host, bool notifyPlugIn)
        : configuration_(configuration), handler_(&configuration, &cache, &host, notifyPlugIn) {
        qvapal::tStatus status;
        thread_.startDefault(handler_, status);
        // A non-zero status code means the thread did not start.
        EXPECT_EQ(status.code, 0);
    }
    ~HandlerThread() { stop(); }
    void stop() {
        // Stopping the configuration ends the handler's run, which StopWhileIdleDeliversNothing
        // relies on; join then waits for the thread to return.
        configuration_.stop();
        thread_.join();
    }

  private:
    qvjsonconfig::SynchronizedConfigurationInterface& configuration_;
    EventNotificationHandler handler_;
    qvapal::tThreadController thread_;
};

// ---- one batch ------------------------------------------------------------------------------------

const ChangeMap kMixedBatch = {
    {qvjsonconfig::kDeviceChanged, {"SIM:c"}},
    {qvjsonconfig::kDeviceAdded, {"PCI:VEN_1&DEV_2/S", "{G}"}},
    {qvjsonconfig::kDeviceRemoved, {"USB:x/y"}},
};

TEST(EventNotificationBatch, KindsAscendCacheBeforeHostAndThePlugInHearsOnce) {
    Journal journal;
    RecordingCache cache(journal);
    RecordingHost host(journal);
    PlugInProbe plugIn;
    // No configuration is needed, because deliver is handed the batch directly.
    EventNotificationHandler handler(nullptr, &cache, &host, true);
    handler.deliver(kMixedBatch);
    // Kinds arrive in ascending order (added 1, removed 2, changed 3), and each kind reaches the
    // cache before the host. "PCI:VEN_1&DEV_2/S" arrives as "PCI:VEN_1&DEV_2-S", while "{G}" and
    // "SIM:c" keep their form.
    EXPECT_EQ(journal.lines(), (std::vector<std::string>{"cache 1 PCI:VEN_1&DEV_2-S {G}", "host 1 PCI:VEN_1&DEV_2-S {G}",
                                                         "cache 2 USB:x-y", "host 2 USB:x-y", "cache 3 SIM:c",
                                                         "host 3 SIM:c"}));
    EXPECT_EQ(plugIn.calls, 1);
    EXPECT_TRUE(plugIn.flagged());
}

TEST(EventNotificationBatch, AccessoryHandlersNeverPokeThePlugIn) {
    Journal journal;
    RecordingCache cache(journal);
    RecordingHost host(journal);
    PlugInProbe plugIn;
    // With notifyPlugIn false, the cache and host still get all six lines, but the plug-in's
    // changed flag stays cleared.
    EventNotificationHandler handler(nullptr, &cache, &host, false);
    handler.deliver(kMixedBatch);
    EXPECT_EQ(journal.lines().size(), 6u);
    EXPECT_EQ(plugIn.calls, 0);
    EXPECT_FALSE(plugIn.flagged());
}

// Marking one kind fails (memory): that kind is lost, the others and the
// plug-in still hear of theirs, and nothing escapes the handler.
TEST(EventNotificationBatch, AFailedKindDoesNotStopTheOthers) {
    Journal journal;
    RecordingCache cache(journal, qvjsonconfig::kDeviceAdded);
    RecordingHost host(journal);
    PlugInProbe plugIn;
    EventNotificationHandler handler(nullptr, &cache, &host, true);
    // Created before deliver, so the handler's log line about the thrown std::bad_alloc is
    // captured and counted.
    qvjsonconfig::test::LogCapture log;
    handler.deliver(kMixedBatch);
    // Kind 1 is missing at both the cache and the host, while kinds 2 and 3 arrive in full.
    EXPECT_EQ(journal.lines(),
              (std::vector<std::string>{"cache 2 USB:x-y", "host 2 USB:x-y", "cache 3 SIM:c", "host 3 SIM:c"}));
    // The plug-in is still poked once, even though one kind failed.
    EXPECT_EQ(plugIn.calls, 1);
    EXPECT_EQ(log.count("std::bad_alloc"), 1u);
}

// ---- over real configurations ---------------------------------------------------------------------

// The head configuration in a re-rooted state directory, watched by its
// directory poller and handled by its own handler thread, which notifies
// the host through the asynchronous handler over a task queue.
class HeadHandling : public ::testing::Test {
  protected:
    // The head directory must exist before a test builds the configuration and the poller over it.
    HeadHandling() { TempRoot::makeDirectory(OrvelVudEVIExpert::headDirectory(root_.path())); }

    TempRoot root_;
    Journal journal_;
    RecordingCache cache_{journal_};
    RecordingHost host_{journal_};
    vudevicpp::ThreadedTaskQueue<1> queue_;
    // Declared after host_ and queue_, which it takes, so both outlive it.
    vudevicpp::AsyncNotificationHandler async_{host_, queue_};
    PlugInProbe plugIn_;
};

TEST_F(HeadHandling, EditingTheHeadFileReportsTheAddedAccessory) {
    const std::string file = OrvelVudEVIExpert::simulatedHeadFile(root_.path());
    OrvelVudEVIExpert::SimulatedAccessoryConfiguration heads(OrvelVudEVIExpert::kSimulatedHeadModel, root_.path());
    HandlerThread thread(heads.configuration(), cache_, async_, false);
    qvjsonconfig::DirectoryPoller poller(OrvelVudEVIExpert::headDirectory(root_.path()), heads.configuration());

    // A braced token has no bus prefix, so its item name is the token itself.
    const std::string token = "{6F1C2D3E-0000-4000-8000-00000000000A}";
    writeFileLocked(file, configuration("\"" + token +
                                  R"(": {"alias": "rf0", "subsystem_id": 19973, "parentItemName": "PXI1Slot2", "simulated": true})"));
    // The change travels from the file through the poller and the handler thread, so the test
    // waits up to kPatience for the cache line and the host line.
    ASSERT_TRUE(journal_.waitFor(2));
    poller.stop();
    thread.stop();
    EXPECT_EQ(journal_.lines(), (std::vector<std::string>{"cache 1 " + token, "host 1 " + token}));
    // The handler was built with notifyPlugIn false, so the plug-in hears nothing.
    EXPECT_EQ(plugIn_.calls, 0);
    EXPECT_FALSE(plugIn_.flagged());
}

TEST_F(HeadHandling, StopWhileIdleDeliversNothing) {
    OrvelVudEVIExpert::SimulatedAccessoryConfiguration heads(OrvelVudEVIExpert::kSimulatedHeadModel, root_.path());
    HandlerThread thread(heads.configuration(), cache_, async_, false);
    // The handler is stopped before any change, so it delivers nothing to the cache or the host.
    thread.stop();
    EXPECT_TRUE(journal_.lines().empty());
    EXPECT_EQ(plugIn_.calls, 0);
}

// A module appearing in the driver's tree reaches the main handler as an
// added item whose name has "-" where its token has the first "/".
TEST(MainHandling, APresentModuleIsReportedAddedAndPokesThePlugInOnce) {
    TempRoot root;
    root.makeMainDirectory();
    qvjsonconfig::test::FakeDriverTree driver;
    Journal journal;
    RecordingCache cache(journal);
    RecordingHost host(journal);
    PlugInProbe plugIn;
    OrvelVudEVIExpert::ConfigurationSources sources(root.path(), driver.root());
    qvjsonconfig::SynchronizedConfiguration main(sources.file(), sources.iteratorFactory(), sources.attributeProvider());
    HandlerThread thread(main, cache, host, true);

    // No poller watches this tree, so signalChange is what makes the configuration reread the
    // driver's tree after the device is added.
    driver.addDevice("qv-4");
    main.signalChange();
    ASSERT_TRUE(journal.waitFor(2));
    thread.stop();
    // The driver's "qv-4" device yields this bus token, with its first "/" turned into "-".
    const std::string name = "PCI:VEN_7F3A&DEV_3D91&SUBSYS_7F3A4E04&REV_01-S";
    EXPECT_EQ(journal.lines(), (std::vector<std::string>{"cache 1 " + name, "host 1 " + name}));
    EXPECT_EQ(plugIn.calls, 1);
}

}  // namespace
