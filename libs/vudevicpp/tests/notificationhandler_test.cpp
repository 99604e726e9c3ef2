/*
 * Tests the synchronous notification handler, which converts UTF-8 names to wide strings and hands
 * them, with a kind and its source, to one reference-counted recording sink, one delivery at a
 * time. It also tests the asynchronous handler, which queues deliveries as tasks only when a sink
 * is set and names are given; the tasks later reach the sink through the synchronous handler. Last
 * come the attribute updater tasks, which fill an item's property bag for the given tags and then
 * report the item changed through whatever handler they hold. A shared holder keeps the item alive
 * while any copy of such a task exists.
 */
#include <gtest/gtest.h>
#include <notifysink/recordingsink.h>
#include <vudevicpp/notificationhandler.h>
#include <vudevicpp/taskqueue.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tasks_test_support.h"

namespace {

using notifysink::Delivery;
using notifysink::RecordingSink;
using taskstest::finishesWithin;
using taskstest::FnTask;
using taskstest::Gate;
using vudevicpp::AsyncNotificationHandler;
using vudevicpp::AutoTaskQueue;
using vudevicpp::NameList;
using vudevicpp::SyncNotificationHandler;
using vudevicpp::TagList;
using vudevicpp::TaskQueue;
using vudevicpp::ThreadedTaskQueue;
using Names = std::vector<std::wstring>;

// Upper bound, sixty seconds, on each wait for deliveries made by another thread.
constexpr std::chrono::milliseconds kWait{60000};

// The source handed to every Notify is never called through here.
IkzSysExpert2* fakeSource() {
    // A static local gives one fixed address for the whole run, so every call returns the same
    // pointer and a delivery's source can be compared against it.
    static int anchor;
    return reinterpret_cast<IkzSysExpert2*>(&anchor);
}

// Keeps the test's own reference on a sink for the life of a test.
struct SinkRef {
    // A fresh sink carries one reference, the test's, so a handler holding it makes references()
    // read 2 and the destructor's Release gives the test's back.
    RecordingSink* sink = RecordingSink::create();
    ~SinkRef() { sink->Release(); }
    RecordingSink* operator->() const { return sink; }
};

// A queue that keeps what it is given, for running it later by hand.
class KeepingQueue : public TaskQueue {
  public:
    // Clones the task because the caller's task object may be a temporary, as in the FunctorTask
    // built inline in AQueuedCopyKeepsTheItemAlive; nothing runs until runAll.
    void enqueue(const vudevicpp::Task& task) override { tasks.emplace_back(task.clone()); }
    void runAll() {
        // Runs in enqueue order on the calling thread and keeps the tasks afterwards, so clearing
        // tasks is what destroys them and whatever they hold.
        for (auto& task : tasks) task->execute();
    }
    std::vector<std::unique_ptr<vudevicpp::Task>> tasks;
};

// A handler that records what it is asked to send, with a shared event log.
class RecordingHandler : public vudevicpp::NotificationHandler {
  public:
    explicit RecordingHandler(std::vector<std::string>& log) : log_(log) {}
    // Forwards a single name as a one-element list so both overloads log in the same form.
    void notify(std::uint32_t kind, const std::string& name) override { notify(kind, NameList(1, name)); }
    void notify(std::uint32_t kind, const NameList& names) override {
        // Builds lines such as "notify 3 PXI1Slot4" for kind 3 and one name; the tests compare
        // these lines exactly.
        std::string line = "notify " + std::to_string(kind);
        for (const std::string& n : names) line += " " + n;
        log_.push_back(line);
    }
    // Always claims a sink, so a caller that checks first still goes on to notify.
    bool hasSink(std::uint32_t, const NameList&) override { return true; }

  private:
    std::vector<std::string>& log_;
};

// An item as the attribute updater sees it.
class FakeItem {
  public:
    FakeItem(std::string name, std::vector<std::string>& log, bool* destroyed)
        : name_(std::move(name)), log_(log), destroyed_(destroyed) {}
    // Sets the test's flag, letting the test see when the holder's last reference frees the item.
    ~FakeItem() { *destroyed_ = true; }
    // Logs the tags in decimal: TagList{0x1001, 0x1002} becomes "fill 4097 4098".
    bool fillPropertyBag(const TagList& tags) {
        std::string line = "fill";
        for (std::uint32_t t : tags) line += " " + std::to_string(t);
        log_.push_back(line);
        return false;  // nothing changed: the notification goes out anyway
    }
    std::string getName() const { return name_; }

  private:
    std::string name_;
    std::vector<std::string>& log_;
    bool* destroyed_;
};
using FakeUpdater = vudevicpp::BasicAsyncAttributeUpdater<FakeItem>;
using FakeHolder = vudevicpp::SharedPtrHelper<FakeItem>;

// With no setSink the handler reports no sink, and both notify overloads must return without
// delivering anything.
TEST(SyncNotificationHandler, WithoutASinkNothingIsDelivered) {
    SyncNotificationHandler handler(fakeSource());
    EXPECT_FALSE(handler.hasSink(1, {"a"}));
    handler.notify(1, NameList{"a", "b"});
    handler.notify(2, "a");
}

TEST(SyncNotificationHandler, DeliversKindAndWideNamesOnTheCallingThread) {
    struct Case {
        std::uint32_t kind;
        NameList names;
        Names expected;
    };
    // The cases cover one name, several names, two-, three- and four-byte UTF-8 sequences, an
    // empty name, the largest kind and an empty list.
    const Case cases[] = {
        {1, {"PXI1Slot2"}, {L"PXI1Slot2"}},
        {2, {"RH-1", "RH-2", "SW-1"}, {L"RH-1", L"RH-2", L"SW-1"}},
        {3, {"\xC3\x84nderung", "\xE6\x97\xA5\xE6\x9C\xAC", "\xF0\x9F\x93\xA1"}, {L"\u00C4nderung", L"\u65E5\u672C", L"\U0001F4E1"}},
        {3, {""}, {L""}},
        {7, {"kind passes unchanged"}, {L"kind passes unchanged"}},
        {0xFFFFFFFFu, {}, {}},
    };
    SinkRef sink;
    SyncNotificationHandler handler(fakeSource());
    handler.setSink(sink.sink);
    EXPECT_TRUE(handler.hasSink(0, {}));
    for (const Case& c : cases) handler.notify(c.kind, c.names);
    const std::vector<Delivery> got = sink->deliveries();
    // One delivery per notify, even for the empty list, which reaches the sink as an empty name
    // vector.
    ASSERT_EQ(got.size(), std::size(cases));
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].kind, cases[i].kind) << i;
        EXPECT_EQ(got[i].names, cases[i].expected) << i;
        EXPECT_TRUE(got[i].namesComplete) << i;
        // The sink receives the IkzSysExpert interface, so the IkzSysExpert2 pointer is converted
        // before comparing.
        EXPECT_EQ(got[i].source, static_cast<IkzSysExpert*>(fakeSource())) << i;
        // Delivery happens inside notify on the caller's own thread.
        EXPECT_EQ(got[i].thread, std::this_thread::get_id()) << i;
    }
}

TEST(SyncNotificationHandler, OneNameIsAListOfExactlyThatName) {
    SinkRef sink;
    SyncNotificationHandler handler(fakeSource());
    handler.setSink(sink.sink);
    // An explicit std::string picks the single-name overload.
    handler.notify(1, std::string("PXI1Slot3"));
    ASSERT_EQ(sink->deliveryCount(), 1u);
    EXPECT_EQ(sink->deliveries()[0].names, Names{L"PXI1Slot3"});
}

TEST(SyncNotificationHandler, AFailingNotifyOrABadNameChangesNothingLater) {
    SinkRef sink;
    SyncNotificationHandler handler(fakeSource());
    handler.setSink(sink.sink);
    // The sink's Notify returns E_FAIL this time, yet the delivery is recorded, which is why got
    // still starts with "first".
    sink->setResult(E_FAIL);
    handler.notify(1, "first");
    sink->setResult(S_OK);
    handler.notify(1, NameList{"ok", "\xC3"});  // cut UTF-8: this one is dropped
    handler.notify(1, NameList{"\xFF"});        // not UTF-8 at all
    handler.notify(3, "second");
    const std::vector<Delivery> got = sink->deliveries();
    // Only "first" and "second" arrive: a list with any name that is not valid UTF-8 is dropped
    // whole, its valid "ok" included.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].names, Names{L"first"});
    EXPECT_EQ(got[1].names, Names{L"second"});
    EXPECT_EQ(sink->references(), 2u);  // the test's and the handler's, nothing leaked
}

TEST(SyncNotificationHandler, AThrowingSinkLeavesTheSectionAndItsReferenceBehind) {
    SinkRef sink;
    SyncNotificationHandler handler(fakeSource());
    handler.setSink(sink.sink);
    // The callback throws out of the sink's Notify, so the exception passes up through
    // handler.notify.
    sink->setCallback([](const Delivery&) { throw std::runtime_error("host failed"); });
    EXPECT_THROW(handler.notify(1, "thrown"), std::runtime_error);
    // The delivery's temporary reference was given back on the way out, leaving only the test's
    // and the handler's.
    EXPECT_EQ(sink->references(), 2u);
    // Another thread can still take the section.
    finishesWithin([&] { handler.clearSink(); }, "clearing after a throwing delivery");
    // clearSink dropped the handler's reference, leaving the test's.
    EXPECT_EQ(sink->references(), 1u);
}

TEST(SyncNotificationHandler, HoldsExactlyOneReferenceOnItsSink) {
    SinkRef first;
    SinkRef second;
    {
        SyncNotificationHandler handler(fakeSource());
        handler.setSink(first.sink);
        EXPECT_EQ(first->references(), 2u);
        handler.setSink(first.sink);  // the same sink again
        // Setting the sink already held adds no second reference.
        EXPECT_EQ(first->references(), 2u);
        handler.setSink(second.sink);
        // Replacing a sink releases the old one and takes one on the new.
        EXPECT_EQ(first->references(), 1u);
        EXPECT_EQ(second->references(), 2u);
        // Passing nullptr acts like clearing: the reference goes and hasSink turns false.
        handler.setSink(nullptr);
        EXPECT_EQ(second->references(), 1u);
        EXPECT_FALSE(handler.hasSink(1, {}));
        handler.setSink(second.sink);
        handler.clearSink();
        // A second clearSink with no sink set changes nothing.
        handler.clearSink();
        EXPECT_EQ(second->references(), 1u);
        // Left set so the destructor has a sink to release.
        handler.setSink(first.sink);
    }
    EXPECT_EQ(first->references(), 1u);  // released by the destructor
}

TEST(SyncNotificationHandler, TheSinkMayClearItselfFromInsideNotify) {
    SyncNotificationHandler handler(fakeSource());
    RecordingSink* sink = RecordingSink::create();
    handler.setSink(sink);
    sink->Release();  // the handler's reference is the only one left
    std::uint32_t referencesAfterClear = 0;
    // The callback runs inside the sink's Notify, while the handler's section is held.
    sink->setCallback([&](const Delivery&) {
        handler.clearSink();  // same thread: the section is recursive
        // Read after clearSink has dropped the handler's reference, so only the delivery's own
        // reference is counted.
        referencesAfterClear = sink->references();
    });
    handler.notify(2, "gone");
    // The delivery's own reference kept the sink alive until Notify returned.
    EXPECT_EQ(referencesAfterClear, 1u);
    EXPECT_FALSE(handler.hasSink(2, {}));
    // With the sink gone, notify must not touch the object, which was freed when the previous
    // delivery ended.
    handler.notify(2, "nobody listens");
}

TEST(SyncNotificationHandler, ClearingTheSinkWaitsForADeliveryInFlight) {
    SinkRef sink;
    SyncNotificationHandler handler(fakeSource());
    handler.setSink(sink.sink);
    // closeGate holds the sink's Notify until openGate, keeping the delivery in flight.
    sink->closeGate();
    std::thread deliverer([&] { handler.notify(1, "in flight"); });
    // The delivery is recorded before it blocks at the gate, so by now the deliverer is inside
    // Notify and holds the section.
    ASSERT_TRUE(sink->waitForDeliveries(1, kWait));

    std::atomic<bool> clearing{false};
    std::atomic<bool> cleared{false};
    std::atomic<bool> clearedBeforeReturn{false};
    // Records whether clearSink had already returned when the callback runs; it must not have.
    sink->setCallback([&](const Delivery&) { clearedBeforeReturn = cleared.load(); });
    std::thread clearer([&] {
        clearing = true;
        handler.clearSink();
        cleared = true;
    });
    while (!clearing) std::this_thread::yield();
    // Gives the started clearer 20 ms to reach the section; a slow machine can only hide a fault
    // here, never cause a false failure.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(cleared.load());
    // The delivery is still held at the gate while clearSink waits.
    EXPECT_EQ(sink->inFlight(), 1u);
    sink->openGate();
    deliverer.join();
    clearer.join();
    EXPECT_FALSE(clearedBeforeReturn.load());
    EXPECT_TRUE(cleared.load());
    // Only the test's reference remains once the clear completes.
    EXPECT_EQ(sink->references(), 1u);
}

TEST(SyncNotificationHandler, OneDeliveryAtATimeReachesTheHost) {
    SinkRef sink;
    SyncNotificationHandler handler(fakeSource());
    handler.setSink(sink.sink);
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    sink->setCallback([&](const Delivery&) {
        // Tracks the highest number of callbacks running at once; the compare-exchange loop
        // retries only while a smaller value is stored.
        const int now = ++inside;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        // Yielding widens the window for another thread to enter, should the section ever let two
        // through.
        std::this_thread::yield();
        --inside;
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) handler.notify(3, "busy");
        });
    }
    for (std::thread& t : threads) t.join();
    // Four threads times 200 notifications gives 800 deliveries; most staying at 1 shows they
    // never overlapped.
    EXPECT_EQ(sink->deliveryCount(), 800u);
    EXPECT_EQ(most.load(), 1);
}

TEST(AsyncNotificationHandler, QueuesNothingWithoutASinkOrNames) {
    SinkRef sink;
    SyncNotificationHandler inner(fakeSource());
    KeepingQueue queue;
    AsyncNotificationHandler handler(inner, queue);
    // With no sink on the inner handler, the asynchronous one queues nothing, and its hasSink
    // follows the inner handler's state.
    handler.notify(1, "no sink yet");
    handler.notify(1, NameList{"a", "b"});
    EXPECT_FALSE(handler.hasSink(1, {"a"}));
    EXPECT_TRUE(queue.tasks.empty());

    inner.setSink(sink.sink);
    EXPECT_TRUE(handler.hasSink(1, {"a"}));
    // An empty list is not queued even with a sink present, whereas the synchronous handler
    // delivers one.
    handler.notify(1, NameList{});
    EXPECT_TRUE(queue.tasks.empty());
    handler.notify(1, "queued");
    handler.notify(2, NameList{"x", "y"});
    ASSERT_EQ(queue.tasks.size(), 2u);
    EXPECT_EQ(sink->deliveryCount(), 0u);  // nothing is delivered by the producer

    // Running the tasks by hand on this thread delivers them in enqueue order through the inner
    // handler.
    queue.runAll();
    const std::vector<Delivery> got = sink->deliveries();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].kind, 1u);
    EXPECT_EQ(got[0].names, Names{L"queued"});
    EXPECT_EQ(got[1].kind, 2u);
    EXPECT_EQ(got[1].names, (Names{L"x", L"y"}));
}

TEST(AsyncNotificationHandler, QueuedTasksFindNoSinkOnceItIsCleared) {
    SinkRef sink;
    SyncNotificationHandler inner(fakeSource());
    KeepingQueue queue;
    AsyncNotificationHandler handler(inner, queue);
    inner.setSink(sink.sink);
    handler.notify(1, "a");
    handler.notify(2, "b");
    // The queued tasks find the sink only when they run, so clearing it in between drops both.
    inner.clearSink();
    queue.runAll();
    EXPECT_EQ(sink->deliveryCount(), 0u);
}

TEST(AsyncNotificationHandler, WorkersDeliverThroughTheFront) {
    SinkRef sink;
    SyncNotificationHandler inner(fakeSource());
    inner.setSink(sink.sink);
    {
        // Three worker threads run the tasks; the wait inside the block ensures all thirty arrive
        // before the front goes away.
        AutoTaskQueue front(std::make_unique<ThreadedTaskQueue<3>>());
        AsyncNotificationHandler handler(inner, front);
        // Kinds cycle 1, 2, 3 with the index (item7 gets kind 2), so each delivery can be checked
        // in any order.
        for (int i = 0; i < 30; ++i) handler.notify(1 + i % 3, "item" + std::to_string(i));
        ASSERT_TRUE(sink->waitForDeliveries(30, kWait));
    }
    std::vector<Delivery> got = sink->deliveries();
    ASSERT_EQ(got.size(), 30u);
    std::vector<bool> seen(30, false);
    for (const Delivery& d : got) {
        // Every delivery was made by a worker, not by the test thread.
        EXPECT_NE(d.thread, std::this_thread::get_id());
        ASSERT_EQ(d.names.size(), 1u);
        // Skips the four-character "item" prefix to recover the index.
        const int index = std::stoi(std::wstring(d.names[0].begin() + 4, d.names[0].end()));
        EXPECT_EQ(d.kind, 1u + index % 3);
        seen[index] = true;
    }
    for (int i = 0; i < 30; ++i) EXPECT_TRUE(seen[i]) << i;
}

TEST(AsyncAttributeUpdater, FillsThenReportsTheItemChanged) {
    std::vector<std::string> log;
    bool destroyed = false;
    RecordingHandler handler(log);
    FakeHolder* holder = FakeHolder::create(new FakeItem("PXI1Slot4", log, &destroyed));
    {
        // Executed directly through FunctorTask, with no queue, to see the order of calls alone.
        vudevicpp::FunctorTask<FakeUpdater> task(FakeUpdater(handler, *holder, TagList{0x1001, 0x1002}));
        task.execute();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"fill 4097 4098", "notify 3 PXI1Slot4"}));
    // The task copy took its own reference and gave it back when the block ended, so the creator's
    // release is the last one and returns 0.
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(holder->release(), 0);
    EXPECT_TRUE(destroyed);
}

TEST(AsyncAttributeUpdater, AQueuedCopyKeepsTheItemAlive) {
    std::vector<std::string> log;
    bool destroyed = false;
    RecordingHandler handler(log);
    KeepingQueue queue;
    FakeHolder* holder = FakeHolder::create(new FakeItem("RH-7", log, &destroyed));
    // The temporary FunctorTask is cloned into the queue, and the clone holds its own reference to
    // the holder.
    queue.enqueue(vudevicpp::FunctorTask<FakeUpdater>(FakeUpdater(handler, *holder, TagList{5})));
    holder->release();  // the creator lets go; the queued copy still holds the item
    EXPECT_FALSE(destroyed);
    queue.runAll();
    EXPECT_EQ(log, (std::vector<std::string>{"fill 5", "notify 3 RH-7"}));
    // Destroying the stored task drops the last reference, which deletes the item.
    queue.tasks.clear();
    EXPECT_TRUE(destroyed);
}

TEST(AsyncAttributeUpdater, TheHostIsToldOfTheChangeThroughTheQueue) {
    std::vector<std::string> log;
    bool destroyed = false;
    SinkRef sink;
    SyncNotificationHandler inner(fakeSource());
    inner.setSink(sink.sink);
    {
        AutoTaskQueue front(std::make_unique<ThreadedTaskQueue<3>>());
        AsyncNotificationHandler async(inner, front);
        FakeHolder* holder = FakeHolder::create(new FakeItem("PXI1Slot5", log, &destroyed));
        // The updater reports through the asynchronous handler, so its notification becomes a
        // second task on the same front.
        front.enqueue(vudevicpp::FunctorTask<FakeUpdater>(FakeUpdater(async, *holder, TagList{0x2000})));
        holder->release();
        ASSERT_TRUE(sink->waitForDeliveries(1, kWait));
    }
    const std::vector<Delivery> got = sink->deliveries();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, vudevicpp::kNotifyItemsChanged);
    EXPECT_EQ(got[0].names, Names{L"PXI1Slot5"});
    // Only the fill is logged, because the real handler, not RecordingHandler, sends the
    // notification.
    EXPECT_EQ(log, std::vector<std::string>{"fill 8192"});
    // Once the front is gone, no task holds the item, so it has been freed.
    EXPECT_TRUE(destroyed);
}

// An update still queued at shutdown runs while the queue drains; the
// notification it tries to queue is dropped and the drain completes.
TEST(AsyncAttributeUpdater, AnUpdateQueuedAtShutdownRunsAndItsNotificationIsDropped) {
    std::vector<std::string> log;
    bool destroyed = false;
    Gate gate;
    SinkRef sink;
    SyncNotificationHandler inner(fakeSource());
    inner.setSink(sink.sink);
    AutoTaskQueue front(std::make_unique<ThreadedTaskQueue<3>>());
    AsyncNotificationHandler async(inner, front);
    // Occupy all three workers, so that the update is still queued.
    taskstest::Counter started;
    // Each blocker signals and then waits at the gate, so all three workers are busy before the
    // update is queued.
    for (int i = 0; i < 3; ++i) {
        front.enqueue(FnTask([&] {
            started.increment();
            gate.wait();
        }));
    }
    ASSERT_TRUE(started.waitFor(3));
    FakeHolder* holder = FakeHolder::create(new FakeItem("PXI1Slot6", log, &destroyed));
    front.enqueue(vudevicpp::FunctorTask<FakeUpdater>(FakeUpdater(async, *holder, TagList{1})));
    holder->release();

    // detach hands the threaded queue to the test and leaves the front without one; resetting it
    // below is what runs the drain.
    std::unique_ptr<TaskQueue> queue = front.detach();
    // The gate opens only after detach, so the workers reach the update while the front has no
    // queue.
    gate.open();
    // finishesWithin fails the test if the drain hangs.
    finishesWithin([&] { queue.reset(); }, "draining with an attribute update");
    EXPECT_EQ(log, std::vector<std::string>{"fill 1"});
    EXPECT_EQ(sink->deliveryCount(), 0u);
    EXPECT_TRUE(destroyed);
}

}  // namespace
