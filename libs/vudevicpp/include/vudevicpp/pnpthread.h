// Plug-and-play: how the expert learns that devices arrived or left.
//
// Two threads. The plug-and-play thread blocks in a device-notification
// dispatcher built on its own stack; for every device node of interest that
// appears or disappears it counts one event and wakes the worker. The worker
// calls the callback once per counted event, one call at a time, so slow
// work (re-reading the device configuration) never keeps the dispatcher
// from waiting. Events that arrive while the callback runs are counted and
// served in the same pass.
//
//     boost::function<void()> callback = ...;
//     const char* const types[] = {"drover_qv4711k"};
//     nQVAPALS100::tStatus status;
//     auto* pnp = new OrvelVudEviExpert::nQVAPAL000::tPnPThread<boost::function<void()> >(
//         callback, types, 1, status);
//     // status holds an error when a thread or the dispatcher could not be
//     // made; the creator throws it (and destroys the object).
//     delete pnp;  // stops and joins both threads; counted events are not served
//
// A callback that throws loses only that call: the worker prints a debug
// line and goes on.
#ifndef VUDEVICPP_PNPTHREAD_H
#define VUDEVICPP_PNPTHREAD_H

#include <qvapal/deviceNotification.h>
#include <qvapal/status.h>
#include <qvapal/synchronization.h>
#include <qvapal/thread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace qvapal {
namespace detail {

// Prints the debug line of a callback that threw. Called only inside a
// handler.
void logPnPCallbackException() noexcept;

// Raise site of a failed copy of the interface list.
constexpr const char kPnPListFile[] = "./dep_mirror/deps/qvapal/includes/qvapal/protons/containers/tVector";
constexpr std::uint64_t kPnPListLine = 751;

// Calls the callback once per counted event on a thread of its own.
template <class Callback>
class tPnPWorker : public iThread {
  public:
    static constexpr const char kThreadName[] = "OrvelVudEviExpert::nQVAPAL000::tPnPWorker";

    // The callback is not owned and must outlive the worker. Creates the
    // event with status.
    tPnPWorker(Callback& callback, tStatus& status) noexcept : callback_(&callback), event_(status) {}
    tPnPWorker(const tPnPWorker&) = delete;
    tPnPWorker& operator=(const tPnPWorker&) = delete;
    // The owner stops and joins first.
    ~tPnPWorker() override = default;

    // Nothing when the status holds an error.
    void start(tStatus& status) noexcept { controller_.start(*this, 0, kThreadName, status); }

    // One device event: one more callback.
    void countEvent() noexcept {
        pending_.fetch_add(1);
        event_.signal();
    }

    // The worker ends at its next look at the count: the call in progress
    // finishes, counted events are not served.
    void requestStop() noexcept {
        stop_.store(true);
        // Lets a waiting worker into its loop, where it sees the flag.
        pending_.fetch_add(1);
        event_.signal();
    }

    // Waits for a stopping (or never started) worker to end.
    void join() noexcept {
        controller_.join();
        event_.destroy();
    }

    void run() override {
        for (;;) {
            event_.wait();
            while (pending_.load() != 0) {
                if (stop_.load()) return;
                try {
                    (*callback_)();
                } catch (...) {
                    logPnPCallbackException();
                }
                pending_.fetch_sub(1);
            }
        }
    }

  private:
    Callback* const callback_;
    std::atomic<bool> stop_{false};
    std::atomic<std::int32_t> pending_{0};
    tEvent event_;  // auto-reset
    tThreadController controller_;
};

}  // namespace detail

// The plug-and-play thread over a dispatcher type. Dispatcher is built as
// Dispatcher(const InterfaceType* types, std::size_t count, tStatus&,
// const char* deviceDirectory) and offers waitForNotification(bool&,
// tStatus&) and stop(); InterfaceType is a NUL-terminated text.
template <class Dispatcher, class InterfaceType, class Callback>
class tPnPThreadTemplate : public iThread {
  public:
    static constexpr const char kThreadName[] = "OrvelVudEviExpert::nQVAPAL000::tPnPThread";

    // Starts the worker, then the plug-and-play thread, and returns once the
    // dispatcher exists; its construction result is merged into status.
    // With an error already in status nothing is started. The callback is
    // not owned; the interface types and the directory are copied.
    // deviceDirectory is where the driver's device nodes appear (null: the
    // driver's own directory).
    tPnPThreadTemplate(Callback& callback, const InterfaceType* interfaceTypes, std::size_t count,
                       tStatus& status,
                       const char* deviceDirectory = tNotificationDispatcher::kDeviceDirectory) noexcept
        : constructionStatus_(status), worker_(callback, status) {
        try {
            interfaceNames_.assign(interfaceTypes, interfaceTypes + count);
            interfaceTypes_.reserve(count);
            for (const std::string& name : interfaceNames_) interfaceTypes_.push_back(name.c_str());
            deviceDirectory_ =
                deviceDirectory != nullptr ? deviceDirectory : tNotificationDispatcher::kDeviceDirectory;
        } catch (const std::bad_alloc&) {
            status.setCode(qvapalerr_memoryFull, kComponentName, detail::kPnPListFile, detail::kPnPListLine);
        }
        started_.create(status);
        mutex_.create(status);
        worker_.start(status);
        controller_.start(*this, 0, kThreadName, status);
        if (controller_.isRunning()) {
            started_.wait();
            status.merge(runStatus_);
        }
    }
    tPnPThreadTemplate(const tPnPThreadTemplate&) = delete;
    tPnPThreadTemplate& operator=(const tPnPThreadTemplate&) = delete;

    // Stops and joins the plug-and-play thread, then the worker.
    ~tPnPThreadTemplate() override {
        if (constructionStatus_.isNotFatal() && mutex_.isCreated()) {
            mutex_.lock();
            // Set only while the dispatcher lives: it is cleared under the
            // mutex before the dispatcher goes.
            if (dispatcher_ != nullptr) dispatcher_->stop();
            mutex_.unlock();
            controller_.join();
        }
        worker_.requestStop();
        worker_.join();
    }

    void run() override {
        tStatus status;
        Dispatcher dispatcher(interfaceTypes_.data(), interfaceTypes_.size(), status,
                              deviceDirectory_.c_str());
        mutex_.lock();
        dispatcher_ = &dispatcher;
        mutex_.unlock();
        runStatus_.merge(status);
        started_.signal();
        for (;;) {
            bool taken = false;
            dispatcher.waitForNotification(taken, status);
            // An error ends plug-and-play quietly; the worker stays idle.
            if (status.isFatal() || !taken) break;
            worker_.countEvent();
        }
        mutex_.lock();
        dispatcher_ = nullptr;
        mutex_.unlock();
    }

  private:
    tStatus runStatus_;           // the dispatcher's construction result
    tStatus constructionStatus_;  // the creator's status as construction began
    std::vector<std::string> interfaceNames_;
    std::vector<InterfaceType> interfaceTypes_;  // into interfaceNames_
    std::string deviceDirectory_;
    Dispatcher* dispatcher_ = nullptr;  // under mutex_
    tEvent started_;
    tMutex mutex_;
    tThreadController controller_;
    detail::tPnPWorker<Callback> worker_;
};

// The pair the expert owns, over the platform's device-notification
// dispatcher.
template <class Callback>
class tPnPThread : public tPnPThreadTemplate<tNotificationDispatcher, const char*, Callback> {
  public:
    using tPnPThreadTemplate<tNotificationDispatcher, const char*, Callback>::tPnPThreadTemplate;
    ~tPnPThread() override = default;
};

}  // namespace qvapal

#endif  // VUDEVICPP_PNPTHREAD_H
