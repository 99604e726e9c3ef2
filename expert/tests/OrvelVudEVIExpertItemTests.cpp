// The expert object serving configured items of every kind: two simulated IF
// modules, a radio head behind the first and an RF switch behind the head,
// all written as the expert itself writes them. Bags of every item, renaming
// onto another module's alias, the locale, changes validated then applied,
// deletion with and without the dependents, and construction failing at the
// start of any of its threads.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <notifysink/recordingsink.h>
#include <orvelexpert/OrvelVudEVIExpert.h>
#include <orvelexpert/PropertyTags.h>
#include <pthread.h>
#include <qvapal/thread.h>
#include <qverr/exception.h>
#include <qvjsonlh/CppJson.h>
#include <qvjsonlh/cJSONUtils.h>
#include <qvkzl/errors.h>
#include <vudevicpp/hresultexception.h>
#include <vudevicpp/notificationhandler.h>
#include <vudevicpp/propertybag.h>
#include <vudevicpp/propertybaghandle.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "OrvelVudEVIExpertTestSupport.h"

namespace {

using namespace orvelexperttest;
using OrvelVudEVIExpert::kTagModel;
using OrvelVudEVIExpert::kTagProductId;
using OrvelVudEVIExpert::kTagSimulated;
using OrvelVudEVIExpert::kTagVendor;

constexpr char kModuleA[] = "{0D6C4A1E-2B3F-4C5D-8E9F-A0B1C2D3E4F5}";
constexpr char kModuleB[] = "{7F1E2D3C-4B5A-4968-8776-655443322110}";
constexpr char kHead[] = "{2A4C6E80-1B3D-4F57-9A1C-3E5F7A9B1C3D}";
constexpr char kSwitch[] = "{9E8D7C6B-5A49-4837-8261-5F4E3D2C1B0A}";

using OrvelVudEVIExpert::kTagAux;
using OrvelVudEVIExpert::kTagDebugConfiguration;
using OrvelVudEVIExpert::kTagDebugValid;
using OrvelVudEVIExpert::kTagItemName;
using OrvelVudEVIExpert::kTagReferenceClock;
constexpr std::uint32_t kTagAlias = OrvelVudEVIExpert::kTagAliasOrResourceName;
constexpr std::uint32_t kTagParent = OrvelVudEVIExpert::kTagParentOrChassis;
constexpr std::uint32_t kTagPort = OrvelVudEVIExpert::kTagSlotOrPort;

// The stored member names of `token` in a configuration file, in order.
std::vector<std::string> storedMemberNames(const std::string& file, const std::string& token) {
    const qvjsonlh::CppJson tree(readFile(file));
    const cJSON* entry = qvjsonlh::getMember(qvjsonlh::getMember(tree.get(), "devices"), token.c_str());
    std::vector<std::string> names;
    for (const cJSON* member = entry != nullptr ? entry->child : nullptr; member != nullptr;
         member = member->next)
        names.push_back(member->string);
    return names;
}

// A stored string attribute of `token` in a configuration file.
std::string storedString(const std::string& file, const std::string& token, const char* attribute) {
    const qvjsonlh::CppJson tree(readFile(file));
    const cJSON* entry = qvjsonlh::getMember(qvjsonlh::getMember(tree.get(), "devices"), token.c_str());
    return qvjsonlh::getString(qvjsonlh::getMember(entry, attribute));
}

std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

bool hasEntry(const std::string& file, const std::string& token) {
    return readFile(file).find(token) != std::string::npos;
}

class ConfiguredExpertTest : public ::testing::Test {
  protected:
    void SetUp() override {
        writeConfigurations();
        sink_ = notifysink::RecordingSink::create();
        handler_.setSink(sink_);
    }
    void TearDown() override {
        expert_.reset();
        handler_.clearSink();
        sink_->Release();
    }

    void writeConfigurations() {
        writeFile(
            tree_.mainFile(),
            configuration(
                simulatedModuleMember(kModuleA, "BenchIF", "{6b0e4a52-1c3d-4e5f-8a7b-9c0d1e2f3a4b}", 2) +
                ", " +
                simulatedModuleMember(kModuleB, "SpareIF", "{0f1e2d3c-4b5a-4697-8877-665544332211}", 3)));
        writeFile(tree_.headFile(),
                  configuration(simulatedAccessoryMember(kHead, "rf1", kModuleA, 1, 0x4E05)));
        writeFile(tree_.switchFile(),
                  configuration(simulatedAccessoryMember(kSwitch, "rf1switch0", kHead, 0, 0x4E06)));
    }

    OrvelVudEVIExpert::OrvelVudEVIExpert& start() {
        expert_.reset(new OrvelVudEVIExpert::OrvelVudEVIExpert(&handler_, tree_.locations()));
        return *expert_;
    }

    std::vector<std::string> itemNames() {
        vudevicpp::TextList names;
        expert_->getItemNames(names);
        return names;
    }

    // The item names, sorted, once they are `expected`, waiting a bounded
    // time for the configurations' handlers; the last list otherwise.
    std::vector<std::string> itemNamesSettlingOn(const std::vector<std::string>& expected) {
        std::vector<std::string> names;
        for (int attempt = 0; attempt < 500; ++attempt) {
            names = sorted(itemNames());
            if (names == sorted(expected)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return names;
    }

    ExpertTree tree_;
    vudevicpp::SyncNotificationHandler handler_{nullptr};
    notifysink::RecordingSink* sink_ = nullptr;
    std::unique_ptr<OrvelVudEVIExpert::OrvelVudEVIExpert> expert_;
};

// The fixture's entries hold exactly the members the expert writes for a
// module, head and switch it creates: tests over them see what a host sees.
TEST_F(ConfiguredExpertTest, FixtureEntriesHoldWhatTheExpertWrites) {
    start();
    std::string message;
    vudevicpp::PropertyBagHandle module = request("QV PXIe-4711", "PXI1", 5);
    module.setString(kTagAlias, "Created");
    const std::string moduleName = expert_->createItem(module, message).getString(kTagItemName);
    const std::string headName =
        expert_->createItem(request("QV Vadr-8361", moduleName, 2), message).getString(kTagItemName);
    const std::string switchName =
        expert_->createItem(request("QV Plov-9047", headName, 1), message).getString(kTagItemName);

    EXPECT_EQ(storedMemberNames(tree_.mainFile(), kModuleA), storedMemberNames(tree_.mainFile(), moduleName));
    EXPECT_EQ(storedMemberNames(tree_.headFile(), kHead), storedMemberNames(tree_.headFile(), headName));
    EXPECT_EQ(storedMemberNames(tree_.switchFile(), kSwitch),
              storedMemberNames(tree_.switchFile(), switchName));
    EXPECT_FALSE(storedMemberNames(tree_.mainFile(), moduleName).empty());
}

TEST_F(ConfiguredExpertTest, AllItemBagsCoverEveryKindOfItem) {
    start();
    vudevicpp::PropertyBagList bags;
    expert_->getAllItemBags(bags);
    const struct {
        const char* name;
        const char* alias;
        const char* model;
        std::uint32_t productId;
    } expected[] = {
        {kModuleA, "BenchIF", "QV PXIe-4711", 0x4E04},
        {kModuleB, "SpareIF", "QV PXIe-4711", 0x4E04},
        {kHead, "rf1", "QV Vadr-8361", 0x4E05},
        {kSwitch, "rf1switch0", "QV Plov-9047", 0x4E06},
    };
    ASSERT_EQ(bags.size(), std::size(expected));
    std::map<std::string, const vudevicpp::PropertyBagHandle*> byName;
    for (const vudevicpp::PropertyBagHandle& bag : bags) byName[bag.getString(kTagItemName)] = &bag;
    for (const auto& item : expected) {
        ASSERT_EQ(byName.count(item.name), 1u) << item.name;
        const vudevicpp::PropertyBagHandle& bag = *byName[item.name];
        EXPECT_EQ(bag.getString(kTagAlias), item.alias) << item.name;
        EXPECT_EQ(bag.getString(kTagModel), item.model) << item.name;
        EXPECT_EQ(bag.getUInt(kTagProductId), item.productId) << item.name;
    }
    // The modules' own attributes come from their entries.
    EXPECT_EQ(byName[kModuleA]->getInt(kTagPort), 2);
    EXPECT_EQ(byName[kModuleB]->getInt(kTagPort), 3);
    EXPECT_EQ(byName[kHead]->getString(kTagParent), kModuleA);
    EXPECT_EQ(byName[kSwitch]->getString(kTagParent), kHead);
}

// Taking another module's alias gives that module a numbered one: the expert
// makes its next bag show it at once.
TEST_F(ConfiguredExpertTest, RenameOntoAnotherModulesAliasRefreshesThatModule) {
    start();
    vudevicpp::PropertyBagList bags;
    expert_->getAllItemBags(bags);  // every item's bag is current now

    // Without leave to resolve the collision nothing changes.
    std::string newId;
    EXPECT_EQ(thrownCode([&] { expert_->renameItem(kModuleA, "spareif", 0, newId); }),
              static_cast<std::int32_t>(qvkzl::kErrorAliasCollision));
    EXPECT_EQ(newId, "");
    EXPECT_EQ(storedString(tree_.mainFile(), kModuleA, "alias"), "BenchIF");

    expert_->renameItem(kModuleA, "SpareIF", 1, newId);
    EXPECT_EQ(newId, kModuleB);
    EXPECT_EQ(storedString(tree_.mainFile(), kModuleB, "alias"), "SpareIF_1");
    EXPECT_EQ(expert_->getItem(kModuleB).getString(kTagAlias), "SpareIF_1");
    EXPECT_EQ(expert_->getItemProperties(kModuleA, {kTagAlias}, false).getString(kTagAlias), "SpareIF");
}

// setLocale brings the cache up to date first: every item exists and takes
// the locale, none stops the others.
TEST_F(ConfiguredExpertTest, SetLocaleBuildsAndReachesEveryItem) {
    start();
    expert_->setLocale(1036);
    EXPECT_EQ(expert_->itemCache().getItems().size(), 4u);
}

// A host edits a module's bag and hands the whole bag back: validation
// accepts the changed tags it knows, application stores them, and the next
// read shows them.
TEST_F(ConfiguredExpertTest, ChangesValidatedThenAppliedReachFileAndBag) {
    start();
    vudevicpp::PropertyBagHandle changes = expert_->getItem(kModuleA);
    changes.setString(kTagReferenceClock, "RefIn");
    changes.setString(kTagAux, "Aux0");
    changes.setBool(kTagDebugValid, true);
    changes.setUInt(kTagDebugConfiguration, 0);
    vudevicpp::PropertyTagSet accepted;
    std::string message;
    expert_->validateItemChanges(kModuleA, changes, accepted, message);
    EXPECT_EQ(accepted, (vudevicpp::PropertyTagSet{kTagReferenceClock, kTagAux, kTagDebugValid,
                                                   kTagDebugConfiguration}));

    bool result = false;
    expert_->applyItemChanges(kModuleA, changes, result, message);
    EXPECT_EQ(storedString(tree_.mainFile(), kModuleA, "refclk_source"), "RefIn");
    EXPECT_EQ(storedString(tree_.mainFile(), kModuleA, "associated_aux"), "Aux0");
    EXPECT_EQ(storedString(tree_.mainFile(), kModuleB, "refclk_source"), "<Not Specified>");
    const vudevicpp::PropertyBagHandle bag =
        expert_->getItemProperties(kModuleA, {kTagReferenceClock, kTagAux, kTagDebugConfiguration}, false);
    EXPECT_EQ(bag.getString(kTagReferenceClock), "RefIn");
    EXPECT_EQ(bag.getString(kTagAux), "Aux0");
    EXPECT_EQ(bag.getUInt(kTagDebugConfiguration), 0u);

    // A value validation refuses names the failure and is never stored.
    vudevicpp::PropertyBagHandle refused = expert_->getItem(kModuleA);
    refused.setString(kTagReferenceClock, "Nowhere");
    accepted.clear();
    EXPECT_EQ(static_cast<std::uint32_t>(
                  thrownHResult([&] { expert_->validateItemChanges(kModuleA, refused, accepted, message); })),
              0x8004037Fu);
    EXPECT_EQ(storedString(tree_.mainFile(), kModuleA, "refclk_source"), "RefIn");
}

// Mode 1 deletes the item with everything hanging behind it, mode 2 the item
// alone. The deleted item leaves at once; its dependents' items leave when
// their configurations reload.
TEST_F(ConfiguredExpertTest, DeleteModesOneAndTwo) {
    const struct {
        const char* item;
        std::int32_t mode;
        bool dependentsDeleted;
        std::vector<std::string> remaining;
    } cases[] = {
        {kModuleA, 1, true, {kModuleB}},
        {kModuleA, 2, false, {kModuleB, kHead, kSwitch}},
        {kHead, 1, true, {kModuleA, kModuleB}},
        {kHead, 2, false, {kModuleA, kModuleB, kSwitch}},
        {kSwitch, 1, false, {kModuleA, kModuleB, kHead}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " mode " + std::to_string(c.mode));
        expert_.reset();
        writeConfigurations();
        start();
        ASSERT_EQ(itemNames().size(), 4u);
        bool dependentsDeleted = false;
        std::string message;
        expert_->deleteItem(c.item, c.mode, dependentsDeleted, message);
        EXPECT_EQ(dependentsDeleted, c.dependentsDeleted);
        const std::vector<std::string> names = itemNames();
        EXPECT_EQ(std::find(names.begin(), names.end(), c.item), names.end());
        for (const char* token : {kModuleA, kModuleB, kHead, kSwitch}) {
            const bool kept = std::find(c.remaining.begin(), c.remaining.end(), token) != c.remaining.end();
            const std::string file = token == std::string(kHead)     ? tree_.headFile()
                                     : token == std::string(kSwitch) ? tree_.switchFile()
                                                                     : tree_.mainFile();
            EXPECT_EQ(hasEntry(file, token), kept) << token;
        }
        EXPECT_EQ(itemNamesSettlingOn(c.remaining), sorted(c.remaining));
    }
}

// Thread creation in this program, failing on demand: the creation numbered
// `failAt` among those of the platform layer's thread starter fails as the
// system would.
std::atomic<int> platformCreations{0};
std::atomic<int> failAt{-1};
std::atomic<void* (*)(void*)> platformEntry{nullptr};

// The platform layer's entry routine: the one its thread starter hands to
// pthread_create.
void* (*learnPlatformEntry())(void*) {
    struct Idle final : qvapal::iThread {
        void run() override {}
    } idle;
    platformEntry = nullptr;
    failAt = -2;  // record the entry, fail nothing
    qvapal::tThreadController thread;
    qvapal::tStatus status;
    thread.start(idle, 0, "probe", status);
    thread.join();
    failAt = -1;
    return platformEntry.load();
}

}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*entry)(void*),
                              void* argument) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Create real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    const int fail = failAt.load();
    if (fail == -2 && platformEntry.load() == nullptr) platformEntry = entry;
    if (fail >= 0 && entry == platformEntry.load() && platformCreations.fetch_add(1) == fail) return EAGAIN;
    return real(thread, attributes, entry, argument);
}

namespace {

// Whichever of the expert's threads fails to start (queue workers, pollers,
// plug-and-play pair, configuration handlers), the threads started before it
// are stopped and joined, nothing stays open and every configuration is
// unlocked. The last creations are the handlers', after the item cache and
// its factory exist.
TEST_F(ConfiguredExpertTest, FailureToStartAnyThreadIsUndone) {
    ASSERT_NE(learnPlatformEntry(), nullptr);
    // A complete start counts the creations.
    platformCreations = 0;
    failAt = 1000;
    start();
    expert_.reset();
    const int creations = platformCreations.load();
    failAt = -1;
    ASSERT_GE(creations, 3);

    const std::size_t threads = baselineThreadCount();
    const std::size_t descriptors = descriptorCount();
    for (int failing = creations; failing-- > 0;) {
        SCOPED_TRACE("creation " + std::to_string(failing));
        platformCreations = 0;
        failAt = failing;
        std::int32_t code = 0;
        try {
            start();
        } catch (const qverr::ExceptionBase& e) {
            code = e.code();
        }
        failAt = -1;
        EXPECT_EQ(expert_, nullptr);
        expert_.reset();
        EXPECT_LT(code, 0);
        EXPECT_EQ(threadCountSettlingAt(threads), threads);
        EXPECT_EQ(descriptorCount(), descriptors);
        EXPECT_TRUE(otherProcessCanLock(tree_.mainFile()));
        EXPECT_TRUE(otherProcessCanLock(tree_.headFile()));
        EXPECT_TRUE(otherProcessCanLock(tree_.switchFile()));
    }
}

}  // namespace
