// The accessor against the stand-in expert library, found the way the
// product finds the FPGA-I/O expert: through a registry file below the
// (relocated) "multiarchlibdir" directory. See relocatedmain.cpp for the
// temporary root.
#include <otherexpert/otherexpert.h>
#include <vudeviaccessor/deviceinformation.h>
#include <vudeviaccessor/expertloader.h>
#include <vudeviaccessor/notificationmanager.h>

#include <qvcmn/osdep/oserror.h>
#include <qvsysq/stdpath_util.h>
#include <vudevicpp/cqvbstr.h>
#include <vudevicpp/hresultexception.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using VudEVIAccessor::ExpertPtr;
using VudEVIAccessor::ItemNameList;
using VudEVIAccessor::loadExpert;

// The manager's constructor and destructor are protected, so it is made through CQVComObject,
// which supplies CreateInstance and Release.
typedef CQVComObject<VudEVIAccessor::VudEVINotificationManager> Manager;

// The library as a registry file names it, against the built-in defaults.
constexpr char kInstalledLibrary[] = "/usr/lib/x86_64-linux-gnu/qvtest/libqvotherexpert.so";
// A first section with Path only, so loading uses the default factory.
const std::string kGoodRegistry = std::string("[Expert]\nPath=") + kInstalledLibrary + "\n";

// Generous: the machine may be loaded.
constexpr std::chrono::seconds kPatience(60);

// Copied with its length, so names compare as plain std::wstring.
std::wstring text(const qv::cmn::WideString& s) { return std::wstring(s.c_str(), s.size()); }

// Any answer other than S_OK gives a marker text, so a name comparison fails readably instead of
// reading an unset string.
std::string expertName(IkzSysExpert* expert) {
    CqvBStr name;
    if (expert->GetName(&name) != S_OK) return "<no name>";
    const qv::cmn::NarrowString narrow(static_cast<const wchar_t*>(name));
    return narrow.c_str();
}

// Records the notifications that reach it and wakes waiters; optionally
// throws after recording.
class Listener : public VudEVIAccessor::VudEVIAccessorCacheNotifier {
  public:
    // The names are copied out first because the list belongs to Notify and lives only for this
    // call on the expert's thread.
    void notify(const ItemNameList& names) override {
        std::vector<std::wstring> copy;
        for (const qv::cmn::WideString& name : names) copy.push_back(text(name));
        std::function<void(std::size_t)> action;
        std::size_t index = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            received_.push_back(copy);
            threads_.push_back(std::this_thread::get_id());
            index = received_.size() - 1;
            // The action is copied under the lock and run after it, so a throwing action leaves
            // its notification recorded and the mutex free.
            action = action_;
        }
        // Woken after the lock is released, so waiters can take it at once.
        changed_.notify_all();
        if (action) action(index);
    }

    // Called with the index of each notification after it was recorded.
    void onNotify(std::function<void(std::size_t)> action) {
        std::lock_guard<std::mutex> lock(mutex_);
        action_ = std::move(action);
    }
    // Waits at most kPatience; false means fewer than count notifications arrived in time.
    bool waitForCount(std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return received_.size() >= count; });
    }
    std::vector<std::vector<std::wstring>> received() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    std::vector<std::thread::id> threads() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return threads_;
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::vector<std::wstring>> received_;
    std::vector<std::thread::id> threads_;
    std::function<void(std::size_t)> action_;
};

// A registered sink over a loaded expert; detached at the end of the scope.
class Session {
  public:
    // Registration happens here, and its result is kept for the test to assert, since a
    // constructor cannot return it.
    Session(IkzSysExpert* expert, Listener& listener) : manager_(Manager::CreateInstance()) {
        manager_->attach(expert, nullptr, &listener);
        registered_ = manager_->registerSink();
    }
    // detach before Release: it ends the registration however many registerSink calls are open, so
    // the expert holds no sink pointing to a released manager.
    ~Session() {
        manager_->detach();
        manager_->Release();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    HRESULT registered() const { return registered_; }
    // Ends the registration early. The destructor's later detach then finds nothing registered and
    // no interface, and changes nothing.
    void detach() { manager_->detach(); }

  private:
    Manager* manager_;
    HRESULT registered_ = E_FAIL;
};

class VudEviExpertLoading : public testing::Test {
  protected:
    static std::string root() { return std::getenv("QVRELOCATIONS_STANDIN_ROOT"); }
    static std::string multiarchDir() { return root() + "/usr/lib/x86_64-linux-gnu"; }
    static std::string expertsDir() { return multiarchDir() + "/qvvudevi/conf.d/experts"; }

    void SetUp() override {
        fs::create_directories(expertsDir());
        const fs::path installed = root() + kInstalledLibrary;
        fs::create_directories(installed.parent_path());
        // The link puts the built library where the registry's Path points after relocation. It
        // outlives each test, hence the check before creating it.
        if (!fs::is_symlink(installed)) fs::create_symlink(QV_OTHEREXPERT_PATH, installed);
        // The same library the loader opens (one copy per process), for its
        // counters.
        void* const library = dlopen(QV_OTHEREXPERT_PATH, RTLD_NOW);
        // A failed dlopen stops the test with the loader's message.
        ASSERT_NE(library, nullptr) << dlerror();
        // The counters report the library's live experts and adapters and its Initialize and
        // Uninitialize calls, so tests can compare before and after.
        counters_ = reinterpret_cast<QvOtherExpertCountersFunction>(dlsym(library, QV_OTHEREXPERT_COUNTERS_FUNCTION));
        ASSERT_NE(counters_, nullptr);
    }
    void TearDown() override {
        // Only what a test wrote is removed; the directories and the link stay for later tests.
        for (const fs::path& path : written_) fs::remove_all(path);
    }

    // The registry file of expert name with the given content.
    void writeRegistry(const std::string& name, const std::string& content) {
        const fs::path path = expertsDir() + "/" + name + ".ini";
        // Binary mode writes the bytes unchanged, which the UTF-16 content depends on.
        std::ofstream(path, std::ios::binary) << content;
        written_.push_back(path);
    }
    void makeRegistryDirectory(const std::string& name) {
        const fs::path path = expertsDir() + "/" + name + ".ini";
        // A directory with a registry file's name is found by the search but cannot be read as a
        // file.
        fs::create_directory(path);
        written_.push_back(path);
    }

    QvOtherExpertCounters counters() const {
        // Value-initialised, so any field the library does not fill compares as zero.
        QvOtherExpertCounters now{};
        counters_(&now);
        return now;
    }

    // Loads the standard stand-in expert under the name "qv-held".
    void loadHeld(ExpertPtr& out) {
        writeRegistry("qv-held", kGoodRegistry);
        // An ASSERT here returns only from this helper, but the fatal failure still marks the
        // test.
        ASSERT_EQ(loadExpert(out, "qv-held"), S_OK);
        ASSERT_TRUE(out);
    }

  private:
    QvOtherExpertCountersFunction counters_ = nullptr;
    std::vector<fs::path> written_;
};

TEST_F(VudEviExpertLoading, RegistryFilesAreLookedForBelowTheRelocatedRoot) {
    // Every registry path in these tests depends on the multiarch directory already pointing below
    // the relocated root.
    EXPECT_EQ(qvsysq::getMultiarchLibDir(), multiarchDir());
}

TEST_F(VudEviExpertLoading, NoRegistryFileIsNoErrorAndLeavesTheHolderAsItWas) {
    ExpertPtr out;
    // No such registry file exists yet: S_OK, and the empty holder stays empty.
    EXPECT_EQ(loadExpert(out, "qv-zarp-vudevi"), S_OK);
    EXPECT_FALSE(out);

    loadHeld(out);
    IkzSysExpert* const held = out.get();
    const QvOtherExpertCounters before = counters();
    // A miss leaves a held expert untouched: same pointer, no Uninitialize, no Release.
    EXPECT_EQ(loadExpert(out, "qv-zarp-vudevi"), S_OK);
    EXPECT_EQ(out.get(), held);
    EXPECT_EQ(counters().uninitializeCalls, before.uninitializeCalls);
    EXPECT_EQ(counters().expertsAlive, before.expertsAlive);
}

TEST_F(VudEviExpertLoading, AnUnreadableRegistryFileGivesSFalseAndEmptiesTheHolder) {
    // A byte-order mark of UTF-16, and a directory in place of the file.
    writeRegistry("qv-utf16", std::string("\xFF\xFE[\0E\0]\0", 8));
    makeRegistryDirectory("qv-directory");
    for (const char* name : {"qv-utf16", "qv-directory"}) {
        SCOPED_TRACE(name);
        const QvOtherExpertCounters baseline = counters();
        {
            ExpertPtr out;
            loadHeld(out);
            // out already holds an expert, so this also checks that S_FALSE, being a success, is
            // assigned and empties the holder.
            EXPECT_EQ(loadExpert(out, name), S_FALSE);
            EXPECT_FALSE(out);
        }
        // The expert held before was released, not uninitialised: its
        // adapter's last release took it down.
        EXPECT_EQ(counters().uninitializeCalls, baseline.uninitializeCalls);
        EXPECT_EQ(counters().expertsAlive, baseline.expertsAlive);
        EXPECT_EQ(counters().adaptersAlive, baseline.adaptersAlive);
    }
}

// One registry content and the HRESULT loadExpert must give for it.
struct RegistryCase {
    const char* what;
    std::string content;
    HRESULT expected;
};

TEST_F(VudEviExpertLoading, RegistryFilesThatNameNoUsableExpertGiveTheirResults) {
    const std::string path = std::string("Path=") + kInstalledLibrary + "\n";
    // A missing section or a missing Path both come back as E_OUTOFMEMORY from readExpertIni. The
    // last two cases reach the library and return the factory's or Initialize's own code.
    const std::vector<RegistryCase> cases = {
        {"empty file", "", E_OUTOFMEMORY},
        {"keys before any section", path, E_OUTOFMEMORY},
        {"Path only in a later section", "[Expert]\nExpertFactory=createVudEviExpert\n[Later]\n" + path,
         E_OUTOFMEMORY},
        // The reader drops keys without a value.
        {"empty Path", "[Expert]\nPath=\nExpertFactory=createVudEviExpert\n", E_OUTOFMEMORY},
        {"factory fails", "[Expert]\n" + path + "ExpertFactory=createRefusingExpert\n", QV_OTHEREXPERT_E_REFUSED},
        {"Initialize fails", "[Expert]\n" + path + "ExpertFactory=createExpertFailingInitialize\n",
         QV_OTHEREXPERT_E_INITIALIZE},
    };
    ExpertPtr held;
    loadHeld(held);
    for (const RegistryCase& c : cases) {
        SCOPED_TRACE(c.what);
        writeRegistry("qv-case", c.content);
        const QvOtherExpertCounters before = counters();
        ExpertPtr out;
        // A failure leaves an empty holder empty.
        EXPECT_EQ(loadExpert(out, "qv-case"), c.expected);
        EXPECT_FALSE(out);
        // A failure leaves a holder as it was.
        EXPECT_EQ(loadExpert(held, "qv-case"), c.expected);
        EXPECT_TRUE(held);
        // A half-made expert is released without Uninitialize.
        const QvOtherExpertCounters after = counters();
        // Equal counts show that the half-made expert and its adapter were released without any
        // Uninitialize.
        EXPECT_EQ(after.adaptersAlive, before.adaptersAlive);
        EXPECT_EQ(after.expertsAlive, before.expertsAlive);
        EXPECT_EQ(after.uninitializeCalls, before.uninitializeCalls);
    }
}

TEST_F(VudEviExpertLoading, ALibraryOrFactoryThatCannotBeFoundThrowsTheLoadersError) {
    // A missing absolute path, a bare name that is decorated before loading, and a missing
    // factory. Each must throw PosixError whose text names what was not found.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"[Expert]\nPath=/usr/lib/x86_64-linux-gnu/qvtest/libnothere.so\n", "libnothere.so"},
        {"[Expert]\nPath=qvnothere\n", "libqvnothere.so"},
        {kGoodRegistry + "ExpertFactory=createNoSuchExpert\n", "createNoSuchExpert"},
    };
    ExpertPtr held;
    loadHeld(held);
    IkzSysExpert* const expert = held.get();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        writeRegistry("qv-missing", c.first);
        try {
            (void)loadExpert(held, "qv-missing");
            ADD_FAILURE() << "no exception";
        } catch (const qv::cmn::osdep::PosixError& e) {
            EXPECT_THAT(e.what(), testing::HasSubstr(c.second));
        }
        EXPECT_EQ(held.get(), expert);
    }
}

TEST_F(VudEviExpertLoading, ARegistryFileWithPathOnlyLoadsThroughTheDefaultFactory) {
    const QvOtherExpertCounters before = counters();
    {
        ExpertPtr out;
        writeRegistry("qv-zarp-vudevi", kGoodRegistry);
        // With no ExpertFactory key, createVudEviExpert is looked up.
        ASSERT_EQ(loadExpert(out, "qv-zarp-vudevi"), S_OK);
        ASSERT_TRUE(out);
        // The expert's name shows which factory made it.
        EXPECT_EQ(expertName(out.get()), QV_OTHEREXPERT_NAME);
        EXPECT_EQ(counters().initializeCalls, before.initializeCalls + 1);
        EXPECT_EQ(counters().expertsAlive, before.expertsAlive + 1);
    }
    // The holder's end uninitialises and releases the expert.
    EXPECT_EQ(counters().uninitializeCalls, before.uninitializeCalls + 1);
    // Alive counts return to where they were: the holder's Release was the last reference.
    EXPECT_EQ(counters().expertsAlive, before.expertsAlive);
    EXPECT_EQ(counters().adaptersAlive, before.adaptersAlive);
}

TEST_F(VudEviExpertLoading, AnEmptyLibraryPathOrFactoryNameIsRefusedBeforeLoading) {
    const qv::cmn::WideString library(L"qvotherexpert");
    const qv::cmn::WideString factory(L"createVudEviExpert");
    const qv::cmn::WideString empty;
    const QvOtherExpertCounters before = counters();
    CQVComPtr<IkzSysExpert> out;
    // Each empty argument is refused before any library is opened, as the unchanged adapter count
    // shows.
    EXPECT_EQ(VudEVIAccessor::loadExpertLibrary(empty, factory, out), E_FAIL);
    EXPECT_EQ(VudEVIAccessor::loadExpertLibrary(library, empty, out), E_FAIL);
    EXPECT_EQ(VudEVIAccessor::loadExpertLibrary(empty, empty, out), E_FAIL);
    EXPECT_FALSE(out);
    EXPECT_EQ(counters().adaptersAlive, before.adaptersAlive);

    // Through a registry file, "ExpertFactory=" is no factory name at all.
    writeRegistry("qv-empty-factory", kGoodRegistry + "ExpertFactory=\n");
    ExpertPtr held;
    // The reader drops "ExpertFactory=", so the default factory applies and loading succeeds.
    ASSERT_EQ(loadExpert(held, "qv-empty-factory"), S_OK);
    EXPECT_EQ(expertName(held.get()), QV_OTHEREXPERT_NAME);
}

TEST_F(VudEviExpertLoading, TheFactoryKeyAndABareLibraryNameAreHonoured) {
    ExpertPtr out;
    // Same library, another exported factory; the two experts are told apart by name.
    writeRegistry("qv-alternate", kGoodRegistry + "ExpertFactory=createOtherFpgaExpert\n");
    ASSERT_EQ(loadExpert(out, "qv-alternate"), S_OK);
    ASSERT_TRUE(out);
    EXPECT_EQ(expertName(out.get()), QV_OTHEREXPERT_ALTERNATE_NAME);

    // "qvotherexpert" is decorated to "libqvotherexpert.so" and found on the
    // library search path.
    writeRegistry("qv-bare", "[Expert]\nPath=qvotherexpert\n");
    // Assigning the new expert releases the alternate one without Uninitialize, by ExpertPtr's
    // assignment rule.
    ASSERT_EQ(loadExpert(out, "qv-bare"), S_OK);
    ASSERT_TRUE(out);
    EXPECT_EQ(expertName(out.get()), QV_OTHEREXPERT_NAME);
}

TEST_F(VudEviExpertLoading, GlobCharactersInTheNameMatchOnlyThemselves) {
    writeRegistry("qv-literal", kGoodRegistry);
    ExpertPtr out;
    // Unescaped, each pattern would match qv-literal.ini. Escaped, none of them names an existing
    // file, so each gives S_OK with an empty holder.
    for (const char* pattern : {"qv-*", "qv-lit?ral", "qv-[l]iteral", "*"}) {
        EXPECT_EQ(loadExpert(out, pattern), S_OK) << pattern;
        EXPECT_FALSE(out) << pattern;
    }
    // A file whose own name holds glob characters is still found by that exact name.
    writeRegistry("qv-[x]*", kGoodRegistry);
    EXPECT_EQ(loadExpert(out, "qv-[x]*"), S_OK);
    EXPECT_TRUE(out);
}

TEST_F(VudEviExpertLoading, ItemNamesAndBagsComeFromTheLoadedExpert) {
    ExpertPtr out;
    loadHeld(out);

    ItemNameList names;
    VudEVIAccessor::getItemNames(out.get(), names);
    std::vector<std::wstring> plain;
    for (const qv::cmn::WideString& name : names) plain.push_back(text(name));
    // The names arrive in the order this expert enumerates them.
    EXPECT_THAT(plain, ElementsAre(L"FPGA0", L"FPGA1", L"FPGA2"));

    struct Expected {
        const wchar_t* name;
        const wchar_t* alias;
        std::uint32_t productId;
        std::int32_t present;
    };
    // Expected values of each item as this library reports them.
    for (const Expected& item : {Expected{L"FPGA0", L"bb-0", 0x4E02, 1}, Expected{L"FPGA1", L"dio-1", 0x7A21, 1},
                                 Expected{L"FPGA2", L"bb-2", 0x4E02, 0}}) {
        const CQVComPtr<IkzSysPropertyBag3> bag =
            VudEVIAccessor::getItemPropertyBag(out.get(), qv::cmn::WideString(item.name));
        ASSERT_TRUE(bag);
        CqvBStr alias;
        std::uint32_t productId = 0;
        std::int32_t present = -1;
        EXPECT_EQ(bag->GetString(0x101F000, &alias), S_OK);
        EXPECT_EQ(bag->GetUInt(0x1005000, &productId), S_OK);
        EXPECT_EQ(bag->GetInt(0x1024000, &present), S_OK);
        EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(alias)), item.alias);
        EXPECT_EQ(productId, item.productId);
        EXPECT_EQ(present, item.present);
    }
    // An unknown name reaches the caller as ItemNotExistException.
    EXPECT_THROW(VudEVIAccessor::getItemPropertyBag(out.get(), qv::cmn::WideString(L"FPGA9")),
                 vudevicpp::ItemNotExistException);
}

TEST_F(VudEviExpertLoading, NotificationsFromTheExpertsOwnThreadReachTheListener) {
    ExpertPtr out;
    loadHeld(out);
    Listener listener;
    Session session(out.get(), listener);
    // S_OK also shows that the expert has a plug-and-play interface; without one, registerSink
    // gives E_NOTIMPL.
    ASSERT_EQ(session.registered(), S_OK);

    std::int32_t changed = 0;
    CqvBStr newId;
    // A rename makes the expert notify on its own thread; waitForCount blocks until that arrives.
    ASSERT_EQ(out->RenameItem(L"FPGA1", L"dio-renamed", 0, &changed, &newId), S_OK);
    ASSERT_TRUE(listener.waitForCount(1));

    void* createDelete = nullptr;
    ASSERT_EQ(out->QueryInterface(IID_IkzSysExpertCreateDelete, &createDelete), S_OK);
    std::int32_t dependents = 0;
    // Deletion goes through another interface of the same expert and notifies as well.
    EXPECT_EQ(static_cast<IkzSysExpertCreateDelete*>(createDelete)->DeleteItem(L"FPGA2", 0, &dependents, nullptr),
              S_OK);
    static_cast<IkzSysExpertCreateDelete*>(createDelete)->Release();
    ASSERT_TRUE(listener.waitForCount(2));

    // Each notification carries only the changed item's name; the manager drops the kind.
    EXPECT_THAT(listener.received(), ElementsAre(ElementsAre(L"FPGA1"), ElementsAre(L"FPGA2")));
    // Delivery happens on the expert's thread, never on the test thread that made the change.
    for (const std::thread::id& id : listener.threads()) EXPECT_NE(id, std::this_thread::get_id());
    // What the notifications announced is what the expert now answers.
    const CQVComPtr<IkzSysPropertyBag3> renamed =
        VudEVIAccessor::getItemPropertyBag(out.get(), qv::cmn::WideString(L"FPGA1"));
    ASSERT_TRUE(renamed);
    CqvBStr alias;
    EXPECT_EQ(renamed->GetString(0x101F000, &alias), S_OK);
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(alias)), L"dio-renamed");
    EXPECT_THROW(VudEVIAccessor::getItemPropertyBag(out.get(), qv::cmn::WideString(L"FPGA2")),
                 vudevicpp::ItemNotExistException);
}

TEST_F(VudEviExpertLoading, AThrowingListenerDoesNotStopTheExpertsNotifications) {
    ExpertPtr out;
    loadHeld(out);
    Listener listener;
    struct Unrelated {};
    // index % 4 cycles through an HResultException, std::bad_alloc, an int and an unrelated type.
    // Notify turns each into an HRESULT, so none reaches the expert.
    listener.onNotify([](std::size_t index) {
        const vudevicpp::ErrorLocation site{"test", 1, nullptr};
        switch (index % 4) {
        case 0: throw vudevicpp::ItemNotExistException(site);
        case 1: throw std::bad_alloc();
        case 2: throw 42;
        default: throw Unrelated();
        }
    });
    Session session(out.get(), listener);
    ASSERT_EQ(session.registered(), S_OK);

    // Five renames, one more than the four kinds, so a notification follows each kind of throw.
    const wchar_t* const aliases[] = {L"a", L"b", L"c", L"d", L"e"};
    for (const wchar_t* alias : aliases) {
        std::int32_t changed = 0;
        CqvBStr newId;
        ASSERT_EQ(out->RenameItem(L"FPGA0", alias, 0, &changed, &newId), S_OK);
    }
    // All five recorded means the expert went on delivering after every throw.
    ASSERT_TRUE(listener.waitForCount(5));
    EXPECT_EQ(listener.received().size(), 5u);
}

TEST_F(VudEviExpertLoading, NothingIsDeliveredAfterUnregistering) {
    ExpertPtr out;
    loadHeld(out);
    std::int32_t changed = 0;
    Listener first;
    Session firstSession(out.get(), first);
    ASSERT_EQ(firstSession.registered(), S_OK);
    {
        CqvBStr newId;
        ASSERT_EQ(out->RenameItem(L"FPGA0", L"before", 0, &changed, &newId), S_OK);
    }
    ASSERT_TRUE(first.waitForCount(1));

    // Ends the first registration while its listener is still alive.
    firstSession.detach();
    {
        CqvBStr newId;
        // Made after detach, so first must not receive it.
        ASSERT_EQ(out->RenameItem(L"FPGA0", L"after", 0, &changed, &newId), S_OK);
    }
    // The expert reports in order from one thread: once a second listener
    // has the later change of FPGA1, the change of FPGA0 was handled too.
    Listener second;
    // A second manager registers with the same expert.
    Session secondSession(out.get(), second);
    ASSERT_EQ(secondSession.registered(), S_OK);
    {
        CqvBStr newId;
        ASSERT_EQ(out->RenameItem(L"FPGA1", L"later", 0, &changed, &newId), S_OK);
    }
    std::vector<std::vector<std::wstring>> seen;
    // Reads until the FPGA1 notification arrives, skipping any earlier one this listener gets.
    for (;;) {
        // Asks for one more than already seen, so each round waits for a new notification.
        ASSERT_TRUE(second.waitForCount(seen.size() + 1));
        seen = second.received();
        if (seen.back() == std::vector<std::wstring>{L"FPGA1"}) break;
    }
    // first has only the change made before detach.
    EXPECT_THAT(first.received(), ElementsAre(ElementsAre(L"FPGA0")));
}

}  // namespace
