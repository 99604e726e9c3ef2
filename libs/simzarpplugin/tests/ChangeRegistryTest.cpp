#include <gtest/gtest.h>
#include <qverr/exception.h>
#include <simzarpplugin/changenotificationregistry.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Registry = qvzarp::RefcountedChangeNotificationRegistry;

// Records its calls in a shared journal and runs an optional action.
struct Listener final : qvzarp::IChangeCallback {
    Listener(std::string name, std::vector<std::string>& journal) : name(std::move(name)), journal(journal) {}
    void onChange() override {
        journal.push_back(name);
        if (action) action();
    }
    std::string name;
    std::vector<std::string>& journal;
    std::function<void()> action;
};

using Journal = std::vector<std::string>;

TEST(ChangeRegistry, NotifiesEveryListenerOnceInRegistrationOrder) {
    Registry registry;
    Journal journal;
    Listener a("a", journal), b("b", journal), c("c", journal);
    registry.add(&b);
    registry.add(&a);
    registry.add(&c);
    registry.notifyAll();
    EXPECT_EQ(journal, (Journal{"b", "a", "c"}));
}

TEST(ChangeRegistry, RegistrationsAreCounted) {
    Registry registry;
    Journal journal;
    Listener a("a", journal), stranger("x", journal);
    registry.add(&a);
    registry.add(&a);
    registry.remove(&a);
    registry.remove(&stranger);  // unknown: ignored
    registry.notifyAll();
    EXPECT_EQ(journal, (Journal{"a"}));  // still registered, called once
    registry.remove(&a);
    registry.notifyAll();
    EXPECT_EQ(journal, (Journal{"a"}));
    registry.remove(&a);  // below zero: still ignored
    registry.add(&a);
    registry.notifyAll();
    EXPECT_EQ(journal, (Journal{"a", "a"}));
}

TEST(ChangeRegistry, NullListenerIsRefused) {
    Registry registry;
    EXPECT_THROW(registry.add(nullptr), std::invalid_argument);
    registry.remove(nullptr);
    registry.notifyAll();
}

TEST(ChangeRegistry, EmptyRegistryNotifiesNobody) {
    Registry registry;
    registry.notifyAll();
}

TEST(ChangeRegistry, ListenersMayChangeTheRegistryFromInsideOnChange) {
    Registry registry;
    Journal journal;
    Listener a("a", journal), b("b", journal), c("c", journal), late("late", journal);

    // a unregisters itself and b, and registers a newcomer.
    a.action = [&] {
        registry.remove(&a);
        registry.remove(&b);
        registry.add(&late);
    };
    registry.add(&a);
    registry.add(&b);
    registry.add(&c);
    registry.notifyAll();
    // b was taken back before its turn; the newcomer waits for the next notice.
    EXPECT_EQ(journal, (Journal{"a", "c"}));
    journal.clear();
    registry.notifyAll();
    EXPECT_EQ(journal, (Journal{"c", "late"}));
}

TEST(ChangeRegistry, ListenerUnregisteredAndDestroyedByAnotherIsNotCalled) {
    Registry registry;
    Journal journal;
    Listener first("first", journal);
    auto victim = std::make_unique<Listener>("victim", journal);
    first.action = [&] {
        registry.remove(victim.get());
        victim.reset();  // a call now would touch freed memory (ASan)
    };
    registry.add(&first);
    registry.add(victim.get());
    registry.notifyAll();
    EXPECT_EQ(journal, (Journal{"first"}));
}

TEST(ChangeRegistry, ThrowingListenerDoesNotStopTheOthers) {
    Registry registry;
    Journal journal;
    Listener a("a", journal), b("b", journal), c("c", journal), d("d", journal);
    a.action = [] { throw std::runtime_error("listener failed"); };
    b.action = [] { throw 7; };
    c.action = [] { throw qverr::Exception(-52006, {"Lookup.cpp", 31, "qvorvelvudeviexpert", nullptr}); };
    registry.add(&a);
    registry.add(&b);
    registry.add(&c);
    registry.add(&d);
    testing::internal::CaptureStderr();
    registry.notifyAll();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(journal, (Journal{"a", "b", "c", "d"}));
    EXPECT_NE(
        log.find("Caught exception of type <std::runtime_error> with what() returning \"listener failed\""),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("Caught exception of unknown type."), std::string::npos) << log;
    EXPECT_NE(log.find(R"(Caught qverr exception: FAIL(-52006,{"file":"Lookup.cpp","line":31,)"),
              std::string::npos)
        << log;
    // The registry is still usable (its lock was released).
    journal.clear();
    registry.remove(&a);
    registry.remove(&b);
    registry.remove(&c);
    registry.notifyAll();
    EXPECT_EQ(journal, (Journal{"d"}));
}

// A listener owned by one thread is registered and removed over and over
// while another thread notifies: once `remove` has returned no call of that
// listener is running or will start.
TEST(ChangeRegistry, RemoveWaitsForARunningNotice) {
    Registry registry;
    std::atomic<bool> stop{false};
    std::atomic<int> notices{0};
    std::thread notifier([&] {
        while (!stop.load()) {
            registry.notifyAll();
            ++notices;
        }
    });

    struct Guarded final : qvzarp::IChangeCallback {
        void onChange() override {
            EXPECT_TRUE(alive.load());
            ++calls;
        }
        std::atomic<bool> alive{true};
        std::atomic<int> calls{0};
    };
    int totalCalls = 0;
    for (int round = 0; round < 300; ++round) {
        Guarded listener;
        registry.add(&listener);
        const int seen = notices.load();
        // Give the notifier a chance to see it; no timing is relied upon.
        while (notices.load() < seen + 2 && !HasFailure()) std::this_thread::yield();
        registry.remove(&listener);
        listener.alive = false;  // a call after remove would now fail
        totalCalls += listener.calls.load();
    }
    stop = true;
    notifier.join();
    EXPECT_GT(totalCalls, 0);
}

}  // namespace
