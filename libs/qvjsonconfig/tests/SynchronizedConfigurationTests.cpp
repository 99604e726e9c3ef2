/*
 * Tests SynchronizedConfiguration, first its static helpers that diff two ConfigurationData values
 * into a ChangeMap and merge one ChangeMap into another, then whole instances over a real file in
 * a temporary directory. The fixture shares one LockableFile, one device factory and one provider
 * that can be switched to throw between every instance it makes and every Configuration it saves
 * through. A ChangeCollector reads the changes an instance reports after signalChange or after a
 * save made with that instance as the observer. The tests cover loading at construction, reloads,
 * snapshots against copies, failed reloads, stop, and saves running alongside signals and copies.
 */
#include <qvjsonconfig/SynchronizedConfiguration.h>

#include <array>
#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

#include "SyncTestSupport.h"

namespace qvjsonconfig {
namespace test {
namespace {

const std::string kModule = "PCI:VEN_7F3A&DEV_3D91&SUBSYS_7F3A4E04&REV_01/S";
// The module as a present device with a serial number and an interface path but no bus values.
const FakeDevice kModuleDevice = {kModule, "SN-01", "/dev/qv/qv0", {}};

// ---- detecting and merging changes ------------------------------------------------------

// Data with one entry per (token, stored JSON, runtime JSON).
ConfigurationData dataOf(const std::vector<std::array<std::string, 3>>& entries) {
    // Each stored and runtime text is parsed with parseOrThrow, so a malformed text throws before
    // its entry is added.
    ConfigurationData data;
    for (const auto& [token, stored, runtime] : entries) {
        data.addEntry(token, qvjsonlh::parseOrThrow(stored), qvjsonlh::parseOrThrow(runtime));
    }
    return data;
}

// Kinds are listed in the order the map keeps them, and tokens within a kind in byte order:
// uppercase sorts first, so "Y-new" comes before "x-new" and "Z-gone" before "b-gone".
TEST(SynchronizedConfigurationChanges, DetectionReportsAddedChangedThenRemovedTokensInByteOrder) {
    const ConfigurationData before = dataOf({
        {"a-kept", R"({"alias": "A"})", R"({"is_present": true})"},
        {"b-gone", R"({"alias": "B"})", R"({"is_present": true})"},
        {"c-left", R"({"alias": "C"})", R"({"is_present": true})"},
        {"d-edited", R"({"alias": "D"})", R"({"is_present": false})"},
        {"e-reordered", R"({"alias": "E", "simulated": false})", R"({})"},
        {"Z-gone", R"({})", R"({})"},
    });
    const ConfigurationData after = dataOf({
        {"a-kept", R"({"alias": "A"})", R"({"is_present": true})"},
        {"c-left", R"({"alias": "C"})", R"({"is_present": false})"},
        {"d-edited", R"({"alias": "D2"})", R"({"is_present": false})"},
        {"e-reordered", R"({"simulated": false, "alias": "E"})", R"({})"},
        {"Y-new", R"({})", R"({})"},
        {"x-new", R"({})", R"({})"},
    });
    // "c-left" differs only in runtime attributes and "e-reordered" only in member order, yet both
    // count as changed.
    const ChangeMap expected = {
        {kDeviceAdded, {"Y-new", "x-new"}},
        {kDeviceRemoved, {"Z-gone", "b-gone"}},
        {kDeviceChanged, {"c-left", "d-edited", "e-reordered"}},
    };
    EXPECT_EQ(SynchronizedConfiguration::detectChanges(before, after), expected);
    // Identical data yields an empty map: a kind with no tokens gets no key at all.
    EXPECT_TRUE(SynchronizedConfiguration::detectChanges(after, after).empty()) << "no kind without tokens";
    EXPECT_TRUE(SynchronizedConfiguration::detectChanges(ConfigurationData(), ConfigurationData()).empty());
}

// Merging appends each kind's tokens after those already there, so {"a","b"} plus {"b","a"} gives
// four tokens; a kind not yet present is created, and merging an empty map changes nothing.
TEST(SynchronizedConfigurationChanges, MergingAppendsInOrderAndKeepsRepeats) {
    ChangeMap into = {{kDeviceChanged, {"a", "b"}}};
    SynchronizedConfiguration::mergeChanges(into, {{kDeviceAdded, {"n"}}, {kDeviceChanged, {"b", "a"}}});
    SynchronizedConfiguration::mergeChanges(into, {});
    const ChangeMap expected = {{kDeviceAdded, {"n"}}, {kDeviceChanged, {"a", "b", "b", "a"}}};
    EXPECT_EQ(into, expected);
}

// ---- a synchronized configuration over a file ----------------------------------------------------

// The fake provider, made to fail on demand from another thread.
class FlakyProvider final : public AttributeProviderInterface {
  public:
    enum Mode { kWorks, kThrowsStdException, kThrowsSomethingElse };

    void provide(const DeviceIteratorInterface* device, const ConfigurationData& data, cJSON* stored,
                 cJSON* runtime) override {
        // The mode is atomic because the test thread sets it while the configuration's waiter
        // thread calls provide.
        switch (mode.load()) {
            case kThrowsStdException:
                throw std::runtime_error("provider failed");
            case kThrowsSomethingElse:
                // Throws a value that is not a std::exception, to reach the reload's catch-all
                // path.
                throw 42;
            default:
                // In kWorks mode the call is forwarded to a FakeProvider, which fills in the
                // serial number, "simulated", "is_present" and "interface_path".
                inner_.provide(device, data, stored, runtime);
        }
    }

    std::atomic<int> mode{kWorks};

  private:
    FakeProvider inner_;
};

class SynchronizedConfigurationTest : public ::testing::Test {
  protected:
    // Members initialise in declaration order (dir_, path_, file_), so the directory and path
    // exist before the file object is built from them.
    SynchronizedConfigurationTest() : path_(dir_.file("qvorvel.config")), file_(path_.c_str(), true) {}

    std::unique_ptr<SynchronizedConfiguration> make() {
        // Every instance shares the fixture's file, factory and provider, so the fixture must
        // outlive them all.
        return std::make_unique<SynchronizedConfiguration>(file_, &devices_, provider_);
    }

    // One transaction that saves through `observer`.
    template <typename Edit>
    void save(UpdateableInterface& observer, Edit&& edit) {
        // Passing `observer` is what makes this save reach a SynchronizedConfiguration; the tests
        // read the changes it reports through their collector.
        Configuration configuration(file_, &devices_, provider_, &observer);
        edit(configuration.data());
        configuration.save();
    }

    // Adds a simulated device with the attributes the provider gives it, as
    // the code that adds simulated devices does.
    static void addSimulated(ConfigurationData& data, const std::string& token, const char* alias = nullptr) {
        // Starting with "simulated": true makes the FakeProvider report the device as present even
        // though no device is passed, and give it an empty serial number.
        qvjsonlh::CppJson stored(qvjsonlh::parseOrThrow(R"({"simulated": true})"));
        qvjsonlh::CppJson runtime(qvjsonlh::createObject());
        if (alias != nullptr) FakeProvider::setString(stored.get(), "alias", alias);
        FakeProvider().provide(nullptr, data, stored.get(), runtime.get());
        // The trees are released only after the provider has filled them, and are handed to the
        // entry.
        data.addEntry(token, stored.release(), runtime.release());
    }

    static void setAlias(ConfigurationData& data, const std::string& token, const std::string& alias) {
        // Edits the stored attributes in place, so the change shows up in whatever data `data` is.
        FakeProvider::setString(data.getEntry(token).attributes(kStoredAttributes), "alias", alias);
    }

    static std::string aliasOf(const ConfigurationData& data, const std::string& token) {
        return getEntryString(data.getEntry(token), "alias", kStoredAttributes);
    }

    // The file without the device `token`, as an editor would leave it.
    std::string withoutDevice(const std::string& token) {
        // Deletes the token from the "devices" object of the file as it stands and prints the
        // result formatted, the way the configuration writes it.
        qvjsonlh::CppJson document(qvjsonlh::parseOrThrow(readFile(path_)));
        cJSON_DeleteItemFromObjectCaseSensitive(cJSON_GetObjectItemCaseSensitive(document.get(), "devices"),
                                                token.c_str());
        return qvjsonlh::printFormatted(document.get());
    }

    TempDir dir_;
    std::string path_;
    LockableFile file_;
    MutableFactory devices_;
    FlakyProvider provider_;
};

TEST_F(SynchronizedConfigurationTest, ConstructionLoadsAndWritesTheFileOnce) {
    devices_.setDevices({kModuleDevice});
    auto config = make();
    // One iterator means construction loaded the devices exactly once.
    EXPECT_EQ(devices_.created(), 1);
    const std::string text = readFile(path_);
    EXPECT_NE(text.find(kModule), std::string::npos);
    // The file holds exactly the formatted print of the loaded data.
    EXPECT_EQ(qvjsonlh::printFormatted(config->copyData()->document()), text);
    EXPECT_EQ(config->copyData()->getEntry(kModule).getBool("is_present", kRuntimeAttributes),
              std::optional<bool>(true));
}

TEST_F(SynchronizedConfigurationTest, ConstructionFailsWithTheFirstLoadAndLeavesTheFileAlone) {
    writeFile(path_, "{ not json");
    // The parse failure surfaces from the constructor as a qverr exception, and the unparsable
    // text is left on disk.
    EXPECT_EQ(expectQverr([&] { make(); }).code(), -52005);
    EXPECT_EQ(readFile(path_), "{ not json");
}

TEST_F(SynchronizedConfigurationTest, ASignalWithoutChangesMakesTheWaiterReloadAndWaitAgain) {
    auto config = make();
    ChangeCollector collector(*config);
    const int loads = devices_.created();
    config->signalChange();
    // The first signal comes with no device change: the waiter reloads (a new iterator) but
    // reports nothing and waits again.
    ASSERT_TRUE(devices_.waitForCreated(loads + 1)) << "the signal made no reload";

    devices_.setDevices({kModuleDevice});
    config->signalChange();
    const auto changes = collector.next();
    ASSERT_TRUE(changes.has_value());
    // The next report carries only the added module, which shows the empty reload was never sent.
    EXPECT_EQ(*changes, (ChangeMap{{kDeviceAdded, {kModule}}})) << "the empty reload was reported";
    config->stop();
    EXPECT_TRUE(collector.waitFinished());
}

TEST_F(SynchronizedConfigurationTest, ADeviceThatLeavesIsChangedAndATokenLeavingTheFileIsRemoved) {
    devices_.setDevices({kModuleDevice});
    auto config = make();
    ChangeCollector collector(*config);

    devices_.setDevices({});
    config->signalChange();
    auto changes = collector.next();
    ASSERT_TRUE(changes.has_value());
    // An absent device keeps its entry and is reported as changed, with "is_present" now false.
    EXPECT_EQ(*changes, (ChangeMap{{kDeviceChanged, {kModule}}}));
    EXPECT_EQ(config->copyData()->getEntry(kModule).getBool("is_present", kRuntimeAttributes),
              std::optional<bool>(false));

    // Only when the token leaves the file itself is it reported as removed and its entry dropped.
    editByHand(path_, withoutDevice(kModule));
    config->signalChange();
    changes = collector.next();
    ASSERT_TRUE(changes.has_value());
    EXPECT_EQ(*changes, (ChangeMap{{kDeviceRemoved, {kModule}}}));
    EXPECT_EQ(config->copyData()->findEntry(kModule), nullptr);
}

TEST_F(SynchronizedConfigurationTest, AHeldSnapshotKeepsWhatItShowedWhileSavesAndReloadsReplaceIt) {
    devices_.setDevices({kModuleDevice});
    auto config = make();
    ChangeCollector collector(*config);
    const std::shared_ptr<const ConfigurationData> held = config->snapshot();
    const std::string heldText = qvjsonlh::printFormatted(held->document());
    // snapshot hands out the same shared object until a save or reload replaces it, while copyData
    // makes a fresh copy each time.
    EXPECT_EQ(config->snapshot(), held) << "reading the snapshot twice copied it";
    EXPECT_EQ(qvjsonlh::printFormatted(config->copyData()->document()), heldText);

    // A copy is the caller's own: changing it leaves the snapshot alone.
    setAlias(*config->copyData(), kModule, "scribbled");
    EXPECT_EQ(qvjsonlh::printFormatted(config->snapshot()->document()), heldText);

    save(*config, [](ConfigurationData& data) { setAlias(data, kModule, "saved"); });
    ASSERT_TRUE(collector.next().has_value());
    devices_.setDevices({});
    config->signalChange();
    ASSERT_TRUE(collector.next().has_value());

    const std::shared_ptr<const ConfigurationData> now = config->snapshot();
    EXPECT_EQ(aliasOf(*now, kModule), "saved");
    EXPECT_EQ(now->getEntry(kModule).getBool("is_present", kRuntimeAttributes), std::optional<bool>(false));
    // The held pointer still shows the state from before both the save and the reload.
    EXPECT_EQ(qvjsonlh::printFormatted(held->document()), heldText) << "a held snapshot was changed in place";
    EXPECT_EQ(held->getEntry(kModule).getBool("is_present", kRuntimeAttributes), std::optional<bool>(true));
    config->stop();
    EXPECT_TRUE(collector.waitFinished());
}

TEST_F(SynchronizedConfigurationTest, SavesOfAnObservingConfigurationAreReportedAsTheyHappened) {
    devices_.setDevices({kModuleDevice});
    auto config = make();
    ChangeCollector collector(*config);

    save(*config, [](ConfigurationData& data) {
        addSimulated(data, "SIM:1");
    });
    auto changes = collector.next();
    ASSERT_TRUE(changes.has_value());
    EXPECT_EQ(*changes, (ChangeMap{{kDeviceAdded, {"SIM:1"}}}));

    save(*config, [](ConfigurationData& data) { setAlias(data, kModule, "renamed"); });
    changes = collector.next();
    ASSERT_TRUE(changes.has_value());
    EXPECT_EQ(*changes, (ChangeMap{{kDeviceChanged, {kModule}}}));
    EXPECT_EQ(aliasOf(*config->copyData(), kModule), "renamed");

    save(*config, [](ConfigurationData& data) { data.removeEntry("SIM:1"); });
    changes = collector.next();
    ASSERT_TRUE(changes.has_value());
    EXPECT_EQ(*changes, (ChangeMap{{kDeviceRemoved, {"SIM:1"}}}));
}

// None of these saves is collected before the collector starts, so they are merged into one
// report.
TEST_F(SynchronizedConfigurationTest, SavesBeforeTheWaiterRunsAreReportedTogether) {
    devices_.setDevices({kModuleDevice});
    auto config = make();
    save(*config, [](ConfigurationData& data) {
        addSimulated(data, "SIM:1");
        setAlias(data, kModule, "first");
    });
    save(*config, [](ConfigurationData& data) {
        setAlias(data, kModule, "second");
        addSimulated(data, "SIM:2");
    });
    // A save that writes nothing reports nothing.
    save(*config, [](ConfigurationData&) {});

    ChangeCollector collector(*config);
    const auto changes = collector.next();
    ASSERT_TRUE(changes.has_value());
    // kModule appears twice because merging keeps repeats, one for each save that changed its
    // alias.
    EXPECT_EQ(*changes, (ChangeMap{{kDeviceAdded, {"SIM:1", "SIM:2"}}, {kDeviceChanged, {kModule, kModule}}}));
    config->stop();
    ASSERT_TRUE(collector.waitFinished());
    // Nothing is left over after stop, so the empty save added no report of its own.
    EXPECT_EQ(collector.pending(), 0u);
}

TEST_F(SynchronizedConfigurationTest, AFailedReloadKeepsTheSnapshotWhateverWasThrown) {
    devices_.setDevices({kModuleDevice});
    auto config = make();
    LogCapture log;
    ChangeCollector collector(*config);
    const std::string before = qvjsonlh::printFormatted(config->copyData()->document());

    devices_.setDevices({});
    provider_.mode = FlakyProvider::kThrowsStdException;
    config->signalChange();
    // The provider's message is logged together with the path and the device token.
    ASSERT_TRUE(log.waitFor("Fatal configuration error! " + path_ + ", device \"" + kModule + "\": provider failed"));

    provider_.mode = FlakyProvider::kThrowsSomethingElse;
    config->signalChange();
    ASSERT_TRUE(log.waitFor("Caught exception of unknown type."));

    // Failed reloads report nothing, keep the previous snapshot, and leave the waiter running.
    EXPECT_EQ(collector.pending(), 0u);
    EXPECT_FALSE(collector.finished()) << "the waiter gave up";
    EXPECT_EQ(qvjsonlh::printFormatted(config->copyData()->document()), before);
    EXPECT_EQ(config->copyData()->getEntry(kModule).getBool("is_present", kRuntimeAttributes),
              std::optional<bool>(true));

    provider_.mode = FlakyProvider::kWorks;
    config->signalChange();
    const auto changes = collector.next();
    ASSERT_TRUE(changes.has_value());
    // With the provider working again, the device that had gone is reported as changed.
    EXPECT_EQ(*changes, (ChangeMap{{kDeviceChanged, {kModule}}}));
    config->stop();
    EXPECT_TRUE(collector.waitFinished());
}

TEST_F(SynchronizedConfigurationTest, StopEndsTheWaiterAndEveryLaterWait) {
    auto config = make();
    // With no waiter running, stop returns at once.
    config->stop();  // no waiter: returns at once

    auto other = make();
    ChangeCollector collector(*other);
    other->stop();
    EXPECT_TRUE(collector.waitFinished());
    collector.join();

    // The stop's signal has been taken; later waits must not block on it.
    for (SynchronizedConfiguration* stopped : {config.get(), other.get()}) {
        auto wait = std::async(std::launch::async, [stopped] {
            ChangeMap changes = {{kDeviceAdded, {"stale"}}};
            // A wait after stop returns false and clears `changes` instead of blocking.
            const bool changed = stopped->waitForChange(changes);
            return !changed && changes.empty();
        });
        const bool returned = wait.wait_for(kPatience) == std::future_status::ready;
        EXPECT_TRUE(returned) << "a wait after stop blocked";
        // Unblocks a wait that hung so that get() below cannot hang the test.
        if (!returned) stopped->signalChange();
        EXPECT_TRUE(wait.get());
    }

    // Everything else keeps working after stop.
    devices_.setDevices({kModuleDevice});
    // Saves and copies still work after stop; the empty save reloads and finds the module.
    save(*other, [](ConfigurationData&) {});
    EXPECT_NE(other->copyData()->findEntry(kModule), nullptr);
}

// Saves, signals, reloads and copies all at once: every copy is one of the
// states saved whole, and the locks are always taken in the same order.
TEST_F(SynchronizedConfigurationTest, ConcurrentSavesSignalsAndCopiesSeeWholeStates) {
    devices_.setDevices({kModuleDevice});
    auto config = make();
    save(*config, [](ConfigurationData& data) {
        addSimulated(data, "SIM:1", "one");
        setAlias(data, kModule, "one");
    });
    ChangeCollector collector(*config);
    const auto first = collector.next();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, (ChangeMap{{kDeviceAdded, {"SIM:1"}}, {kDeviceChanged, {kModule}}}));

    constexpr int kRounds = 60;
    std::atomic<bool> done{false};
    std::thread saver([&] {
        for (int i = 0; i < kRounds; ++i) {
            // Round 0 writes "two" and the rounds alternate, so the last round (59) writes "one",
            // which the final check expects.
            const std::string alias = i % 2 == 0 ? "two" : "one";
            save(*config, [&](ConfigurationData& data) {
                setAlias(data, kModule, alias);
                setAlias(data, "SIM:1", alias);
            });
        }
        done = true;
    });
    std::thread signaller([&] {
        while (!done.load()) {
            config->signalChange();
            std::this_thread::yield();
        }
    });
    int copies = 0;
    // Copies go on until the saver is done, and at least 10 are always made, even when the saver
    // finishes first.
    while (!done.load() || copies < 10) {
        const auto copy = config->copyData();
        const std::string module = aliasOf(*copy, kModule);
        EXPECT_TRUE(module == "one" || module == "two") << module;
        // Both aliases are set in one save, so equal aliases show that the copy came from a single
        // whole state.
        EXPECT_EQ(aliasOf(*copy, "SIM:1"), module) << "a copy mixed two states";
        ++copies;
    }
    saver.join();
    signaller.join();

    // Every save was reported (the waiter's own reloads add nothing).
    std::size_t reported = 0;
    // Each of the 60 saves changes two tokens, so 120 changed tokens must be reported; reloads
    // started by the signaller add none.
    while (reported < 2u * kRounds) {
        const auto changes = collector.next();
        ASSERT_TRUE(changes.has_value()) << "only " << reported << " changes reported";
        for (const auto& [kind, tokens] : *changes) {
            EXPECT_EQ(kind, kDeviceChanged);
            reported += tokens.size();
        }
    }
    config->stop();
    ASSERT_TRUE(collector.waitFinished());
    EXPECT_EQ(collector.pending(), 0u);
    EXPECT_EQ(aliasOf(*config->copyData(), kModule), "one");
}

}  // namespace
}  // namespace test
}  // namespace qvjsonconfig
