/*
 * Tests the notification manager as the sink of a fake host expert: it counts registrations,
 * forwards delivered item names to a cache notifier and turns anything the notifier throws into an
 * HRESULT. Each test builds a fake expert, a recording notifier and a manager, attaches them, then
 * drives registerSink, unregisterSink and detach. It then checks the fake's journal of
 * SetNotificationSink arguments and the reference counts of both objects. Notifications enter
 * through the fake's deliver, which holds the fake's delivery lock, so a sink removal waits for a
 * delivery in flight.
 */
#include "fakehostexpert.h"

#include <vudeviaccessor/notificationmanager.h>
#include <vudevicpp/hresultexception.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using accessortest::ExpertWithoutPlugPlay;
using accessortest::FakeExpertRef;
using accessortest::refCount;
using testing::ElementsAre;
using VudEVIAccessor::ItemNameList;
using VudEVIAccessor::VudEVINotificationManager;

// CQVComObject adds the reference counting and CreateInstance that ManagerRef and the refCount
// checks use.
typedef CQVComObject<VudEVINotificationManager> Manager;

// Records what reaches the notifier; optionally throws after recording.
class RecordingNotifier : public VudEVIAccessor::VudEVIAccessorCacheNotifier {
  public:
    // The copy takes each name's pointer and size, so an empty name stays an empty string rather
    // than being dropped.
    void notify(const ItemNameList& names) override {
        std::vector<std::wstring> copy;
        for (const qv::cmn::WideString& name : names) copy.emplace_back(name.c_str(), name.size());
        // The names and the thread are recorded before the action runs, so a notification whose
        // action throws is still counted; the throwing test compares the count with its number of
        // cases.
        std::function<void()> action;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            received_.push_back(copy);
            threads_.push_back(std::this_thread::get_id());
            action = action_;
        }
        // The action runs outside the lock, so a throwing action never leaves the mutex held for
        // the next delivery.
        if (action) action();
    }

    // Applies to every later notification; passing nullptr leaves an empty function, which notify
    // skips.
    void onNotify(std::function<void()> action) {
        std::lock_guard<std::mutex> lock(mutex_);
        action_ = std::move(action);
    }
    // Returns a copy, because the expert's thread may still be appending while the test reads.
    std::vector<std::vector<std::wstring>> received() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    std::vector<std::thread::id> threads() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return threads_;
    }

  private:
    // notify runs on delivering threads while the test thread reads, so every access goes through
    // this lock.
    mutable std::mutex mutex_;
    std::vector<std::vector<std::wstring>> received_;
    std::vector<std::thread::id> threads_;
    std::function<void()> action_;
};

// A new manager with one reference, released at the end of the scope.
struct ManagerRef {
    ManagerRef() : object(Manager::CreateInstance()) {}
    ~ManagerRef() { object->Release(); }
    ManagerRef(const ManagerRef&) = delete;
    ManagerRef& operator=(const ManagerRef&) = delete;
    Manager* operator->() const { return object; }
    // The manager itself is the sink handed to SetNotificationSink, so journal entries are
    // compared with this pointer.
    IkzSysFrameworkNotificationHandler* sink() const { return object; }
    Manager* object;
};

// sinkResult S_FALSE makes a replayed result visible: the second call answers S_FALSE without a
// second SetNotificationSink.
TEST(VudEviNotificationManager, RegistrationIsCountedAndTheFirstResultIsCached) {
    FakeExpertRef<> expert;
    expert->sinkResult = S_FALSE;  // a success other than S_OK, to see the cache
    RecordingNotifier notifier;
    ManagerRef manager;
    manager->attach(expert.expert(), &notifier, &notifier);

    EXPECT_EQ(manager->registerSink(), S_FALSE);
    EXPECT_EQ(manager->registerSink(), S_FALSE);
    EXPECT_THAT(expert->sinkCalls(), ElementsAre(manager.sink()));

    // Two registrations, one removal: the count drops from 2 to 1 and the expert is not told.
    manager->unregisterSink();  // one registration is left
    EXPECT_TRUE(expert->hasSink());
    EXPECT_THAT(expert->sinkCalls(), ElementsAre(manager.sink()));

    manager->unregisterSink();
    EXPECT_FALSE(expert->hasSink());
    EXPECT_THAT(expert->sinkCalls(), ElementsAre(manager.sink(), nullptr));

    // The count is already zero, so the journal keeps its two entries.
    manager->unregisterSink();  // nothing registered: nothing happens
    EXPECT_THAT(expert->sinkCalls(), ElementsAre(manager.sink(), nullptr));

    // A new first registration asks the expert again.
    expert->sinkResult = S_OK;
    // Once the count reached zero the stored result is gone, so the new S_OK comes from the
    // expert.
    EXPECT_EQ(manager->registerSink(), S_OK);
    EXPECT_THAT(expert->sinkCalls(), ElementsAre(manager.sink(), nullptr, manager.sink()));
    manager->detach();
}

TEST(VudEviNotificationManager, AFailedRegistrationIsUndoneAtOnce) {
    FakeExpertRef<> expert;
    // Any failure value serves; the fake returns it and leaves its sink unset.
    const HRESULT refused = static_cast<HRESULT>(0x80070005u);
    expert->sinkResult = refused;
    RecordingNotifier notifier;
    ManagerRef manager;
    manager->attach(expert.expert(), nullptr, &notifier);

    EXPECT_EQ(manager->registerSink(), refused);
    // The manager follows the refused registration with a null sink, so the journal shows both the
    // attempt and its undo.
    EXPECT_THAT(expert->sinkCalls(), ElementsAre(manager.sink(), nullptr));
    // Not counted: the next call tries again instead of answering the failure.
    expert->sinkResult = S_OK;
    EXPECT_EQ(manager->registerSink(), S_OK);
    EXPECT_THAT(expert->sinkCalls(), ElementsAre(manager.sink(), nullptr, manager.sink()));
    manager->detach();
    EXPECT_FALSE(expert->hasSink());
}

TEST(VudEviNotificationManager, WithoutPlugAndPlayThereIsNothingToRegisterWith) {
    RecordingNotifier notifier;
    ManagerRef unattached;
    // With no expert attached there is no plug-and-play interface; unregisterSink and detach must
    // still return quietly.
    EXPECT_EQ(unattached->registerSink(), E_NOTIMPL);
    unattached->unregisterSink();
    unattached->detach();

    FakeExpertRef<ExpertWithoutPlugPlay> expert;
    ManagerRef manager;
    manager->attach(expert.expert(), nullptr, &notifier);
    // The expert refuses the plug-and-play query, so the manager never calls SetNotificationSink
    // and the journal stays empty.
    EXPECT_EQ(manager->registerSink(), E_NOTIMPL);
    manager->detach();
    EXPECT_TRUE(expert->sinkCalls().empty());

    // A null expert leaves the manager without one as well.
    manager->attach(nullptr, nullptr, &notifier);
    EXPECT_EQ(manager->registerSink(), E_NOTIMPL);
}

TEST(VudEviNotificationManager, DetachEndsTheRegistrationHoweverOftenItWasMadeAndDropsEveryReference) {
    FakeExpertRef<> expert;
    RecordingNotifier notifier;
    ManagerRef manager;
    manager->attach(expert.expert(), nullptr, &notifier);
    // refCount adds and drops one reference, so 2 means the owner's reference plus the one the
    // manager took during attach.
    EXPECT_EQ(refCount(expert.expert()), 2u);  // the plug-and-play interface
    ASSERT_EQ(manager->registerSink(), S_OK);
    ASSERT_EQ(manager->registerSink(), S_OK);
    // Two registrations still give 2: the owner plus the single reference the fake took, since
    // only the first registration reached it.
    EXPECT_EQ(refCount(manager.sink()), 2u);  // the expert holds its sink

    manager->detach();
    // However many registrations were counted, detach sends exactly one null sink.
    EXPECT_THAT(expert->sinkCalls(), ElementsAre(manager.sink(), nullptr));
    EXPECT_EQ(refCount(expert.expert()), 1u);
    EXPECT_EQ(refCount(manager.sink()), 1u);
    // S_FALSE from deliver means the fake holds no sink, so nothing can reach the notifier.
    EXPECT_EQ(expert->deliver(3, {L"FPGA-0"}), S_FALSE);
    EXPECT_TRUE(notifier.received().empty());

    // Attaching again replaces the interface without leaking the old one.
    FakeExpertRef<> other;
    manager->attach(expert.expert(), nullptr, &notifier);
    manager->attach(other.expert(), nullptr, &notifier);
    // Back to 1 means the second attach released the first expert's interface before taking the
    // new one.
    EXPECT_EQ(refCount(expert.expert()), 1u);
    EXPECT_EQ(refCount(other.expert()), 2u);
}

TEST(VudEviNotificationManager, NotifyPassesTheNamesWithoutTheKind) {
    FakeExpertRef<> expert;
    RecordingNotifier notifier;
    ManagerRef manager;
    manager->attach(expert.expert(), nullptr, &notifier);
    ASSERT_EQ(manager->registerSink(), S_OK);

    // The kind is dropped; a name with a supplementary-plane character and an empty name must pass
    // through unchanged.
    EXPECT_EQ(expert->deliver(3, {L"FPGA-1", L"FPGA-\U0001D11E", L""}), S_OK);
    EXPECT_EQ(expert->deliver(77, {}), S_OK);  // no names, any kind: still told
    EXPECT_THAT(notifier.received(), ElementsAre(ElementsAre(L"FPGA-1", L"FPGA-\U0001D11E", L""),
                                                 testing::IsEmpty()));
    manager->detach();
}

TEST(VudEviNotificationManager, NotifyRefusesANullSourceOrNameList) {
    FakeExpertRef<> expert;
    RecordingNotifier notifier;
    ManagerRef manager;
    manager->attach(expert.expert(), nullptr, &notifier);

    // The manager is not registered; Notify is called directly to test its own argument checks.
    std::unique_ptr<CkzSysItemNameList> names(new CkzSysItemNameList);
    names->push_back(qv::cmn::WideString(L"FPGA-1"));
    IkzSysEnumStringList* const enumerator = CkzSysEnumItemNames::CreateOwning(std::move(names));
    EXPECT_EQ(manager->Notify(nullptr, 3, enumerator), E_POINTER);
    EXPECT_EQ(manager->Notify(expert.expert(), 3, nullptr), E_POINTER);
    EXPECT_TRUE(notifier.received().empty());
    // Still 1 after both refusals: the manager neither kept nor released a reference on the
    // enumerator.
    EXPECT_EQ(refCount(enumerator), 1u);
    enumerator->Release();
}

// One row: a label for failure messages, what the notifier throws, and the HRESULT deliver must
// return.
struct Thrown {
    const char* what;
    std::function<void()> raise;
    HRESULT expected;
};

TEST(VudEviNotificationManager, WhatTheNotifierThrowsBecomesAResultOnTheExpertsThread) {
    struct Unrelated {};
    const vudevicpp::ErrorLocation site{"test", 1, nullptr};
    // HRESULT-carrying exceptions give their code, std::bad_alloc gives E_OUTOFMEMORY, a thrown
    // int is returned as is (7 stays 7), anything else gives E_FAIL.
    const std::vector<Thrown> cases = {
        {"item not exist", [&] { throw vudevicpp::ItemNotExistException(site); }, KZSYS_E_ITEM_NOT_EXIST},
        {"HRESULT", [&] { throw vudevicpp::HResultException(static_cast<HRESULT>(0x8004ABCDu), site); },
         static_cast<HRESULT>(0x8004ABCDu)},
        {"bad_alloc", [] { throw std::bad_alloc(); }, E_OUTOFMEMORY},
        {"negative int", [] { throw static_cast<int>(0x80041234u); }, static_cast<HRESULT>(0x80041234u)},
        {"positive int", [] { throw 7; }, 7},
        {"std::exception", [] { throw std::runtime_error("boom"); }, E_FAIL},
        {"unrelated type", [] { throw Unrelated(); }, E_FAIL},
        {"text", [] { throw "text"; }, E_FAIL},
    };

    FakeExpertRef<> expert;
    RecordingNotifier notifier;
    ManagerRef manager;
    manager->attach(expert.expert(), nullptr, &notifier);
    ASSERT_EQ(manager->registerSink(), S_OK);
    for (const Thrown& c : cases) {
        notifier.onNotify(c.raise);
        HRESULT result = S_OK;
        // Delivered from a thread of the "other expert": nothing may escape
        // into it (an escaping exception would end the process).
        std::thread deliverer([&] { result = expert->deliver(3, {L"FPGA-1"}); });
        // Joining before reading result makes the thread's write visible to this thread.
        deliverer.join();
        EXPECT_EQ(result, c.expected) << c.what;
    }
    EXPECT_EQ(notifier.received().size(), cases.size());
    notifier.onNotify(nullptr);
    EXPECT_EQ(expert->deliver(3, {L"FPGA-2"}), S_OK);  // the manager still delivers
    manager->detach();
}

TEST(VudEviNotificationManager, DeliveriesFromTheExpertsThreadStopWithTheLastUnregistration) {
    FakeExpertRef<> expert;
    RecordingNotifier notifier;
    ManagerRef manager;
    manager->attach(expert.expert(), nullptr, &notifier);

    std::atomic<bool> stop{false};
    std::atomic<int> attempts{0};
    std::atomic<int> delivered{0};
    // Delivers in a loop, counting every attempt and each S_OK, which means the notifier was
    // reached.
    std::thread expertThread([&] {
        while (!stop.load()) {
            if (expert->deliver(3, {L"FPGA-1", L"FPGA-2"}) == S_OK) delivered.fetch_add(1);
            attempts.fetch_add(1);
            std::this_thread::yield();
        }
    });
    // Registration changes while deliveries are running.
    for (int round = 0; round < 200; ++round) {
        // Each round ends with the count at zero, so the expert's sink is set and cleared every
        // round while deliveries run.
        ASSERT_EQ(manager->registerSink(), S_OK);
        ASSERT_EQ(manager->registerSink(), S_OK);
        manager->unregisterSink();
        manager->unregisterSink();
    }
    ASSERT_EQ(manager->registerSink(), S_OK);
    // Waiting for three more successes shows deliveries work before detach is tested.
    const int before = delivered.load();
    while (delivered.load() < before + 3) std::this_thread::yield();

    manager->detach();
    // The removal waited for a delivery in flight: from here on nothing
    // reaches the notifier, however often the expert tries.
    const std::size_t seen = notifier.received().size();
    // Five more attempts after detach must all find no sink.
    const int attemptsAtDetach = attempts.load();
    while (attempts.load() < attemptsAtDetach + 5) std::this_thread::yield();
    stop.store(true);
    expertThread.join();
    EXPECT_EQ(notifier.received().size(), seen);
    // Each successful delivery is recorded exactly once, and none after detach.
    EXPECT_EQ(static_cast<std::size_t>(delivered.load()), seen);

    const std::thread::id self = std::this_thread::get_id();
    // Every notification ran on the expert's thread, never on the test thread that changed the
    // registration.
    for (const std::thread::id& id : notifier.threads()) EXPECT_NE(id, self);
    for (const auto& names : notifier.received()) EXPECT_THAT(names, ElementsAre(L"FPGA-1", L"FPGA-2"));
}

}  // namespace
