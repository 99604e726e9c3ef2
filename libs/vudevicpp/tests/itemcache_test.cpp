// Item cache over fake items and a fake factory: what a refresh applies, in
// which order, what survives a failure, and that recording never waits for
// a refresh that is busy in the factory.
#include <gtest/gtest.h>
#include <qvsdbg/qvsdbg.h>
#include <vudevicpp/hresultexception.h>
#include <vudevicpp/itemcache.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using vudevicpp::ItemCache;
using vudevicpp::ItemHolderPtr;
using Names = std::vector<std::string>;

// Upper bound for every wait in these tests, so a deadlock fails the test instead of hanging the
// run.
constexpr std::chrono::seconds kLimit{60};  // reached only when something hangs

// ---------------------------------------------------------------------------
// Fakes

class FakeFactory;

// Counts its own invalidations and, through its factory, how many items are alive. Every other
// Item operation does nothing. getName and invalidate can be made to throw once per name through
// the factory's failure sets.
class FakeItem : public vudevicpp::Item {
  public:
    FakeItem(FakeFactory& factory, std::string name);
    ~FakeItem() override;

    int invalidations() const { return invalidations_.load(); }

    std::int32_t getAttributeUpdateMode(std::uint32_t) override {
        return vudevicpp::kAttributeUpdateOnRefresh;
    }
    void invalidate() override;
    void refresh() override {}
    bool fillPropertyBag(const std::vector<std::uint32_t>&) override { return false; }
    IkzSysPropertyBag4* getPropertyBag() override { return nullptr; }
    std::string getName() override;
    void setLocale(std::int32_t) override {}
    void rename(const std::string&, std::uint32_t, std::string&) override {}
    void validateChanges(IkzSysPropertyBag4*, const std::vector<std::uint32_t>&, std::set<std::uint32_t>&,
                         std::string&) override {}
    void applyChanges(IkzSysPropertyBag4*, const std::vector<std::uint32_t>&, bool&, std::string&) override {}
    void reset(std::int32_t, bool&, std::string&) override {}
    void selfTest(std::int32_t, std::string&) override {}
    void selfCalibrate(std::string&) override {}
    std::string firmwareOp8(bool, std::int32_t, const std::string&, std::uint32_t,
                            IkzSysBinaryImage*) override {
        return std::string();
    }
    void updateFirmwareFromImage(const std::string&, bool, const std::string&, IkzSysBinaryImage*,
                                 bool&) override {}
    void firmwareOp5(const std::string&, bool, const std::string&, bool&) override {}
    void firmwareOp6(const std::string&) override {}
    void getFirmwareStatus(std::int32_t&, std::int32_t&, std::string&) override {}
    void deleteItem(std::int32_t, bool&, std::string&) override {}
    void getExportableTags(std::set<std::uint32_t>&) override {}

    // The name the factory was asked for. It stays fixed even when getName reports another.
    const std::string& createdFor() const { return name_; }

  private:
    FakeFactory& factory_;
    const std::string name_;
    std::atomic<int> invalidations_{0};
};

// A gate the factory can wait at while a test acts on the cache.
class Gate {
  public:
    // Releases a refresh thread waiting in arrive().
    void open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Runs on the refresh thread: it marks arrival, wakes the test thread, then blocks inside the
    // factory until open() or kLimit.
    void arrive() {
        std::unique_lock<std::mutex> lock(mutex_);
        arrived_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, kLimit, [this] { return open_; });
    }
    // Test-thread side. Returns false only if the refresh never reached the gate within kLimit.
    bool waitArrived() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kLimit, [this] { return arrived_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    bool arrived_ = false;
};

// A factory the test scripts through plain public fields set before a refresh. Only the per-item
// failure sets are guarded, through takeFailure, because items are asked from other threads.
class FakeFactory : public vudevicpp::ItemFactory {
  public:
    // What listItemNames returns.
    Names existing;
    // Failures to raise, consumed one per call.
    int listFailures = 0;
    int createFailures = 0;
    // Names for which no item can be made (the factory passes over them).
    std::set<std::string> unmakeable;
    // Name an item reports, when it differs from the name it was made for.
    std::map<std::string, std::string> reportedName;
    // Items whose getName or invalidate throws, each once.
    std::set<std::string> nameFailures;
    std::set<std::string> invalidateFailures;
    // Called inside createItems before the items are made.
    std::function<void()> duringCreate;

    // Counts every call. A pending list failure is used up and thrown as runtime_error instead of
    // returning the list.
    Names listItemNames() override {
        ++listCalls;
        if (listFailures > 0) {
            --listFailures;
            throw std::runtime_error("configuration unreadable");
        }
        return existing;
    }

    // Records the request first, then runs the test hook, then may throw bad_alloc. Otherwise it
    // makes one item per name except unmakeable ones, so the result can be shorter than the
    // request and out of step with it.
    std::vector<ItemHolderPtr> createItems(const Names& names) override {
        createCalls.push_back(names);
        if (duringCreate) duringCreate();
        if (createFailures > 0) {
            --createFailures;
            throw std::bad_alloc();
        }
        std::vector<ItemHolderPtr> items;
        for (const std::string& name : names) {
            if (unmakeable.count(name) == 0)
                items.push_back(vudevicpp::makeItemHolder(new FakeItem(*this, name)));
        }
        return items;
    }

    int live() const { return live_.load(); }

    int listCalls = 0;
    std::vector<Names> createCalls;

  private:
    friend class FakeItem;
    // Items ask from any thread.
    bool takeFailure(std::set<std::string>& failures, const std::string& name) {
        std::lock_guard<std::mutex> lock(failuresMutex_);
        return failures.erase(name) != 0;
    }

    std::mutex failuresMutex_;
    std::atomic<int> live_{0};
};

FakeItem::FakeItem(FakeFactory& factory, std::string name) : factory_(factory), name_(std::move(name)) {
    // live_ counts the FakeItems in existence, which lets tests see when the last reference to an
    // item is dropped.
    ++factory_.live_;
}

FakeItem::~FakeItem() { --factory_.live_; }

// A scheduled failure throws before counting, so invalidations() counts only completed calls.
void FakeItem::invalidate() {
    if (factory_.takeFailure(factory_.invalidateFailures, name_))
        throw vudevicpp::FailException({"FakeItem", 1, nullptr});
    ++invalidations_;
}

// A pending name failure throws before any lookup. Otherwise a reportedName entry replaces the
// made-for name: an item made for "PCI:0/1" reports "PCI:0-1".
std::string FakeItem::getName() {
    if (factory_.takeFailure(factory_.nameFailures, name_)) throw std::runtime_error("name unavailable");
    const auto reported = factory_.reportedName.find(name_);
    return reported != factory_.reportedName.end() ? reported->second : name_;
}

// Holders here always wrap FakeItems made by FakeFactory, so the static downcast matches the real
// type.
FakeItem& fake(const ItemHolderPtr& holder) { return static_cast<FakeItem&>(*holder->get()); }

// getItemNames appends, so starting from an empty vector gives only the cache's names.
Names cachedNames(const ItemCache& cache) {
    Names names;
    cache.getItemNames(names);
    return names;
}

// Collects the debug lines printed while it lives.
class DebugLines {
  public:
    // Saves all qvsdbg settings and sends output into one static list shared by every instance.
    // The destructor puts the saved settings back.
    DebugLines() : saved_(*qvsdbg_settings()) {
        std::lock_guard<std::mutex> lock(mutex());
        lines().clear();
        qvsdbg_settings()->output = &DebugLines::collect;
    }
    ~DebugLines() { *qvsdbg_settings() = saved_; }

    Names taken() {
        std::lock_guard<std::mutex> lock(mutex());
        return lines();
    }

  private:
    // Static because the output hook is a plain function pointer with no context argument.
    static void collect(const char* line) {
        std::lock_guard<std::mutex> lock(mutex());
        lines().emplace_back(line);
    }
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static Names& lines() {
        static Names l;
        return l;
    }

    qvsdbg_Settings saved_;
};

class ItemCacheTest : public ::testing::Test {
  protected:
    // A cache whose first refresh listed `names`.
    void startWith(const Names& names) {
        factory.existing = names;
        cache.refresh();
        Names sorted = names;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(cachedNames(cache), sorted);
        factory.createCalls.clear();
    }

    FakeFactory factory;
    // Declared after factory, so it is built after it and destroyed before it; the cache is given
    // the factory at construction.
    ItemCache cache{factory};
};

// ---------------------------------------------------------------------------
// Refresh

TEST_F(ItemCacheTest, FirstRefreshTakesTheFactoryListInsteadOfWhatWasRecorded) {
    // Before the first refresh, records are thrown away. The cache takes the factory's listing,
    // creates items in the factory's order and invalidates nothing.
    factory.existing = {"B", "A"};
    cache.markItemAdded("C");
    cache.markItemRemoved("A");
    cache.markItemChanged("B");
    EXPECT_TRUE(cache.isEmpty());

    cache.refresh();

    EXPECT_EQ(cachedNames(cache), (Names{"A", "B"}));
    ASSERT_EQ(factory.createCalls.size(), 1u);
    EXPECT_EQ(factory.createCalls[0], (Names{"B", "A"}));
    EXPECT_EQ(fake(cache.getItem("B")).invalidations(), 0);

    // The listing is the first refresh's alone, and nothing recorded remains.
    cache.refresh();
    // The second refresh does not list again and, with nothing recorded, makes no create call.
    EXPECT_EQ(factory.listCalls, 1);
    EXPECT_EQ(factory.createCalls.size(), 1u);
}

// An empty listing skips createItems altogether rather than calling it with no names.
TEST_F(ItemCacheTest, FirstRefreshOfAnEmptySystemAsksForNoItems) {
    cache.refresh();
    EXPECT_TRUE(cache.isEmpty());
    EXPECT_TRUE(factory.createCalls.empty());
}

// A removal followed by an addition replaces the cached item, while the caller's holder keeps the
// old FakeItem alive. That makes three live items until it is reset.
TEST_F(ItemCacheTest, RemovedThenAddedNameGetsANewItemWhileAHeldOneStaysValid) {
    startWith({"A", "B"});
    ItemHolderPtr old = cache.getItem("A");

    cache.markItemRemoved("A");
    cache.markItemAdded("A");
    cache.refresh();

    ItemHolderPtr renewed = cache.getItem("A");
    EXPECT_NE(renewed.get(), old.get());
    EXPECT_EQ(factory.createCalls, (std::vector<Names>{{"A"}}));
    EXPECT_EQ(factory.live(), 3);  // the held one, the new one, B
    EXPECT_EQ(fake(old).createdFor(), "A");
    old.reset();
    EXPECT_EQ(factory.live(), 2);
}

// Re-adding a cached name still reaches the factory: one create call after startWith cleared the
// list. The cache keeps its existing item, and the new duplicate dies when its returned reference
// is dropped.
TEST_F(ItemCacheTest, AddedNameThatIsCachedKeepsTheCachedItem) {
    startWith({"A"});
    vudevicpp::Item* const cached = cache.getItem("A")->get();

    cache.markItemAdded("A");
    cache.refresh();

    EXPECT_EQ(cache.getItem("A")->get(), cached);
    EXPECT_EQ(factory.createCalls.size(), 1u);
    EXPECT_EQ(factory.live(), 1) << "the duplicate must go with its last reference";
}

// A repeated removal acts once, and a name that was never cached is ignored without error.
TEST_F(ItemCacheTest, RemovedNamesLeaveAndUnknownOnesArePassedOver) {
    startWith({"A", "B", "C"});
    cache.markItemsRemoved({"B", "nope", "B"});
    cache.refresh();
    EXPECT_EQ(cachedNames(cache), (Names{"A", "C"}));
    EXPECT_EQ(factory.live(), 2);
}

// Each changed record gives one invalidation, so A, recorded twice, is invalidated twice. A later
// removal overrides a change, and a name both added and changed is created fresh without being
// invalidated.
TEST_F(ItemCacheTest, ChangedNamesInvalidateCachedItemsOncePerRecord) {
    startWith({"A", "B", "C"});
    cache.markItemChanged("A");
    cache.markItemsChanged({"A", "unknown", "C"});
    cache.markItemChanged("B");
    cache.markItemRemoved("B");  // removed wins over changed
    cache.markItemAdded("D");
    cache.markItemChanged("D");  // added and changed: made fresh, not invalidated

    cache.refresh();

    EXPECT_EQ(fake(cache.getItem("A")).invalidations(), 2);
    EXPECT_EQ(fake(cache.getItem("C")).invalidations(), 1);
    EXPECT_EQ(fake(cache.getItem("D")).invalidations(), 0);
    EXPECT_FALSE(cache.contains("B"));
    EXPECT_FALSE(cache.contains("unknown"));
}

// Names the factory skips are not retried: the second refresh makes no create call.
TEST_F(ItemCacheTest, FactoryPassingOverANameLeavesTheOthers) {
    startWith({});
    factory.unmakeable = {"bad"};
    cache.markItemsAdded({"a", "bad", "c"});
    cache.refresh();
    EXPECT_EQ(cachedNames(cache), (Names{"a", "c"}));
    // Passed over for good: the factory decided, nothing failed.
    cache.refresh();
    EXPECT_EQ(factory.createCalls.size(), 1u);
}

// Each item is cached under its getName result, not under the name requested. One debug line,
// quoting the reported name, is written for the item whose name was not among those asked for.
TEST_F(ItemCacheTest, ItemsAreCachedUnderTheNameTheyReportAndAForeignNameIsLogged) {
    startWith({});
    factory.reportedName = {{"PCI:0/1", "PCI:0-1"}};
    DebugLines debug;
    cache.markItemsAdded({"x", "PCI:0/1", "y"});
    cache.refresh();

    EXPECT_EQ(cachedNames(cache), (Names{"PCI:0-1", "x", "y"}));
    const Names lines = debug.taken();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"PCI:0-1\""), std::string::npos) << lines[0];
}

// A skipped name puts the returned items out of position against the request. No line is logged,
// because every reported name was requested.
TEST_F(ItemCacheTest, ItemsOutOfStepWithTheNamesButAmongThemAreNotLogged) {
    startWith({});
    factory.unmakeable = {"a"};
    DebugLines debug;
    cache.markItemsAdded({"a", "b", "c"});
    cache.refresh();
    EXPECT_EQ(cachedNames(cache), (Names{"b", "c"}));
    EXPECT_TRUE(debug.taken().empty());
}

// The hook runs inside createItems and reads the cache. It shows that contains() works during a
// refresh that is busy in the factory, and that the new item is not visible yet.
TEST_F(ItemCacheTest, FactoryAndItemsMayReadTheCacheFromInsideARefresh) {
    startWith({"A"});
    bool seen = false;
    factory.duringCreate = [&] { seen = cache.contains("A") && !cache.contains("B"); };
    cache.markItemAdded("B");
    cache.refresh();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(cache.contains("B"));
}

// The cache's destructor drops only its own references. B, held from outside, lives on until kept
// is reset.
TEST_F(ItemCacheTest, DestroyingTheCacheReleasesOnlyItsOwnReferences) {
    FakeFactory local;
    local.existing = {"A", "B"};
    ItemHolderPtr kept;
    {
        ItemCache scoped(local);
        scoped.refresh();
        kept = scoped.getItem("B");
        EXPECT_EQ(local.live(), 2);
    }
    EXPECT_EQ(local.live(), 1);
    EXPECT_EQ(fake(kept).createdFor(), "B");
    kept.reset();
    EXPECT_EQ(local.live(), 0);
}

// ---------------------------------------------------------------------------
// Reading

TEST_F(ItemCacheTest, UnknownNamesRaiseItemNotExist) {
    // A name recorded but not yet refreshed, the empty name, a different case and a trailing space
    // all miss, because lookup is exact.
    startWith({"A"});
    cache.markItemAdded("B");  // recorded, not yet refreshed

    for (const char* name : {"B", "", "a", "A "}) {
        SCOPED_TRACE(name);
        try {
            cache.getItem(name);
            ADD_FAILURE() << "no exception";
        } catch (const vudevicpp::ItemNotExistException& e) {
            // The payload must name the cache's source, the line it throws from and the component.
            EXPECT_EQ(static_cast<std::uint32_t>(e.hresult()), 0x80040375u);
            ASSERT_NE(e.errorInfo(), nullptr);
            const std::string info = e.errorInfo();
            EXPECT_NE(info.find("ItemCache"), std::string::npos) << info;
            EXPECT_NE(info.find("44"), std::string::npos) << info;
            EXPECT_NE(info.find("qvorvelvudeviexpert"), std::string::npos) << info;
        }
        EXPECT_FALSE(cache.contains(name));
    }
}

TEST_F(ItemCacheTest, NamesAreAppendedInAscendingByteOrder) {
    // "\xc3\xa9" is a two-byte UTF-8 character: it sorts after every ASCII name.
    startWith({"b", "\xc3\xa9t\xc3\xa9", "a", "B", "ab", "Z"});
    // getItemNames appends after the existing content and orders by bytes: uppercase before
    // lowercase, a prefix before longer names that start with it, and the multi-byte name last.
    Names names{"kept"};
    cache.getItemNames(names);
    EXPECT_EQ(names, (Names{"kept", "B", "Z", "a", "ab", "b", "\xc3\xa9t\xc3\xa9"}));

    // getItems follows the same order, so the i-th item matches the i-th appended name.
    const std::vector<ItemHolderPtr> items = cache.getItems();
    ASSERT_EQ(items.size(), 6u);
    for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(fake(items[i]).createdFor(), names[i + 1]);
    EXPECT_FALSE(cache.isEmpty());
}

// ---------------------------------------------------------------------------
// Recording

TEST_F(ItemCacheTest, NotifyDispatchesKindsToTheMarkOperations) {
    struct Case {
        std::uint32_t kind;
        bool added, removed, changed;
    };
    // Kinds 1, 2 and 3 map to added, removed and changed. The other kinds listed here record
    // nothing; kind 4 is covered separately because it throws.
    const Case cases[] = {
        {1, true, false, false},  {2, false, true, false},  {3, false, false, true},
        {0, false, false, false}, {5, false, false, false}, {0xFFFFFFFFu, false, false, false},
    };
    for (const Case& c : cases) {
        // Both overloads, one name and a list, are tried against a fresh factory and cache each
        // round.
        for (bool asList : {false, true}) {
            SCOPED_TRACE(testing::Message() << "kind " << c.kind << (asList ? " list" : " one"));
            FakeFactory local;
            local.existing = {"old"};
            ItemCache scoped(local);
            scoped.refresh();
            if (asList) {
                scoped.notify(c.kind, Names{"new", "old"});
            } else {
                scoped.notify(c.kind, std::string("new"));
                scoped.notify(c.kind, std::string("old"));
            }
            scoped.refresh();
            EXPECT_EQ(scoped.contains("new"), c.added);
            EXPECT_EQ(scoped.contains("old"), !c.removed);
            if (!c.removed) {
                EXPECT_EQ(fake(scoped.getItem("old")).invalidations(), c.changed ? 1 : 0);
            }
        }
    }
}

TEST_F(ItemCacheTest, NotifyWithKindFourIsUnexpected) {
    startWith({"A"});
    // Returns the payload of the UnexpectedException thrown, so the different throw locations of
    // the two overloads can be told apart.
    const auto raisedAt = [](const std::function<void()>& call) -> std::string {
        try {
            call();
        } catch (const vudevicpp::UnexpectedException& e) {
            EXPECT_EQ(static_cast<std::uint32_t>(e.hresult()), 0x8000FFFFu);
            return e.errorInfo() ? e.errorInfo() : "";
        }
        ADD_FAILURE() << "no exception";
        return "";
    };
    const std::string one = raisedAt([&] { cache.notify(4, std::string("A")); });
    const std::string list = raisedAt([&] { cache.notify(4, Names{"A"}); });
    EXPECT_NE(one.find("129"), std::string::npos) << one;
    EXPECT_NE(list.find("146"), std::string::npos) << list;
    // The rejected calls recorded nothing, so this refresh leaves A with no invalidation.
    cache.refresh();
    EXPECT_EQ(fake(cache.getItem("A")).invalidations(), 0);
}

// notify goes through the virtual mark operations, so a derived cache's overrides see each call,
// both for one name and for a list.
TEST_F(ItemCacheTest, NotifyReachesADerivedCachesMarkOperations) {
    struct CountingCache : ItemCache {
        using ItemCache::ItemCache;
        void markItemAdded(const std::string& name) override {
            ++one;
            ItemCache::markItemAdded(name);
        }
        void markItemsRemoved(const Names& names) override {
            ++list;
            ItemCache::markItemsRemoved(names);
        }
        int one = 0;
        int list = 0;
    };
    FakeFactory local;
    CountingCache derived(local);
    derived.notify(1, std::string("x"));
    derived.notify(2, Names{"y"});
    EXPECT_EQ(derived.one, 1);
    EXPECT_EQ(derived.list, 1);
}

// ---------------------------------------------------------------------------
// Failures: what was applied stays, what was not is kept for the next refresh

TEST_F(ItemCacheTest, FailedFirstListingIsRepeatedByTheNextRefresh) {
    // A failed first listing leaves the cache empty and still treated as never refreshed. The
    // retry lists again and takes the factory's names, dropping the name recorded earlier.
    factory.existing = {"A", "B"};
    factory.listFailures = 1;
    cache.markItemAdded("recorded-before");

    EXPECT_THROW(cache.refresh(), std::runtime_error);
    EXPECT_TRUE(cache.isEmpty());
    EXPECT_TRUE(factory.createCalls.empty());

    cache.refresh();
    EXPECT_EQ(factory.listCalls, 2);
    EXPECT_EQ(cachedNames(cache), (Names{"A", "B"}));
}

// The removal is applied before creation. When creation throws, the names it took are put back
// ahead of names recorded meanwhile, so the retry asks for x, y, later.
TEST_F(ItemCacheTest, FailedCreationKeepsTheAddedNamesAheadOfLaterOnes) {
    startWith({"keep", "gone"});
    factory.createFailures = 1;
    // Recorded while the failing refresh runs, so after the names it takes.
    bool once = true;
    factory.duringCreate = [&] {
        if (once) cache.markItemAdded("later");
        once = false;
    };
    cache.markItemsAdded({"x", "y"});
    cache.markItemRemoved("gone");

    EXPECT_THROW(cache.refresh(), std::bad_alloc);
    EXPECT_FALSE(cache.contains("gone")) << "the removal was applied before the failure";
    EXPECT_FALSE(cache.contains("x"));

    cache.refresh();
    ASSERT_EQ(factory.createCalls.size(), 2u);
    EXPECT_EQ(factory.createCalls[1], (Names{"x", "y", "later"}));
    EXPECT_EQ(cachedNames(cache), (Names{"keep", "later", "x", "y"}));
}

// A creation failure after a successful first listing keeps the listed names for the retry,
// without listing again.
TEST_F(ItemCacheTest, FailedCreationOnTheFirstRefreshCreatesTheListedItemsLater) {
    factory.existing = {"A", "B"};
    factory.createFailures = 1;
    EXPECT_THROW(cache.refresh(), std::bad_alloc);
    cache.refresh();
    EXPECT_EQ(factory.listCalls, 1);
    EXPECT_EQ(cachedNames(cache), (Names{"A", "B"}));
}

// Invalidation goes in order and stops at the failing name: A counts once, C not yet, and D is not
// created. The retry resumes from B, so A is not invalidated again.
TEST_F(ItemCacheTest, FailedInvalidationKeepsTheRestFromTheFailingName) {
    startWith({"A", "B", "C"});
    factory.invalidateFailures = {"B"};
    cache.markItemsChanged({"A", "B", "C"});
    cache.markItemAdded("D");

    EXPECT_THROW(cache.refresh(), vudevicpp::FailException);
    EXPECT_EQ(fake(cache.getItem("A")).invalidations(), 1);
    EXPECT_EQ(fake(cache.getItem("C")).invalidations(), 0);
    EXPECT_FALSE(cache.contains("D"));

    cache.refresh();
    EXPECT_EQ(fake(cache.getItem("A")).invalidations(), 1);
    EXPECT_EQ(fake(cache.getItem("B")).invalidations(), 1);
    EXPECT_EQ(fake(cache.getItem("C")).invalidations(), 1);
    EXPECT_TRUE(cache.contains("D"));
}

// The item made for b throws from getName while being cached. a stays cached, b and c go with the
// returned references, and both are requested again on the retry.
TEST_F(ItemCacheTest, FailingNewItemKeepsOnlyTheNamesNotYetCached) {
    startWith({});
    factory.nameFailures = {"b"};
    cache.markItemsAdded({"a", "b", "c"});

    EXPECT_THROW(cache.refresh(), std::runtime_error);
    EXPECT_EQ(cachedNames(cache), (Names{"a"}));
    EXPECT_EQ(factory.live(), 1) << "items not cached go with the returned references";

    cache.refresh();
    ASSERT_EQ(factory.createCalls.size(), 2u);
    EXPECT_EQ(factory.createCalls[1], (Names{"b", "c"}));
    EXPECT_EQ(cachedNames(cache), (Names{"a", "b", "c"}));
}

// ---------------------------------------------------------------------------
// Concurrency

TEST_F(ItemCacheTest, RecordingNeverWaitsForARefreshBusyInTheFactory) {
    startWith({"A"});
    Gate gate;
    // The refresh stops in the factory at the gate while another thread records changes.
    factory.duringCreate = [&] { gate.arrive(); };
    cache.markItemAdded("B");
    auto refreshing = std::async(std::launch::async, [&] { cache.refresh(); });
    ASSERT_TRUE(gate.waitArrived());

    // The refresh holds the map section and sits in the factory.
    auto recording = std::async(std::launch::async, [&] {
        cache.markItemAdded("C");
        cache.notify(3, Names{"A"});
        cache.markItemsRemoved({"B"});
    });
    // A recording that blocked behind the refresh would time out here. The gate is opened either
    // way so the refresh thread can finish.
    const bool recorded = recording.wait_for(kLimit) == std::future_status::ready;
    gate.open();
    refreshing.get();
    ASSERT_TRUE(recorded);
    recording.get();
    EXPECT_TRUE(cache.contains("B"));
    EXPECT_FALSE(cache.contains("C")) << "recorded after the refresh took the names over";

    factory.duringCreate = nullptr;
    cache.refresh();
    // The records made during the blocked refresh apply now: C is added, B removed and A
    // invalidated once.
    EXPECT_EQ(cachedNames(cache), (Names{"A", "C"}));
    EXPECT_EQ(fake(cache.getItem("A")).invalidations(), 1);
}

// Four threads each add, change and remove their own name, with refreshes in between, all
// overlapping. At the end nothing is cached and no item is alive.
TEST_F(ItemCacheTest, ConcurrentRecordingReadingAndRefreshingStayConsistent) {
    startWith({});
    constexpr int kThreads = 4;
    constexpr int kRounds = 300;
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            const std::string mine = "item" + std::to_string(t);
            for (int i = 0; i < kRounds; ++i) {
                cache.markItemAdded(mine);
                cache.refresh();
                // The holder keeps the item alive across the change and refresh that follow.
                ItemHolderPtr held = cache.getItem(mine);  // only this thread removes it
                cache.notify(3, mine);
                cache.refresh();
                EXPECT_EQ(fake(held).createdFor(), mine);
                // Calls into every cached item while other threads refresh; the returned holders
                // keep each item alive even if another refresh removes it.
                for (const ItemHolderPtr& item : cache.getItems()) (void)item->get()->getName();
                cache.markItemRemoved(mine);
                cache.refresh();
                EXPECT_FALSE(cache.contains(mine));
            }
        });
    }
    go.store(true);
    for (std::thread& thread : threads) thread.join();
    EXPECT_TRUE(cache.isEmpty());
    // Every holder has been released and the cache emptied, so no FakeItem remains.
    EXPECT_EQ(factory.live(), 0);
}

}  // namespace
