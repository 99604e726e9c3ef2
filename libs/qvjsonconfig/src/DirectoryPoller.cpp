/*
 * Runs a thread that waits on a directory monitor and calls signalChange on the target at each
 * change. The constructor starts the thread and throws if that fails. Stop, which the destructor
 * also runs, sets the flag, wakes the monitor and joins. Errors in the loop are logged and retried
 * after a pause, but a vanished directory ends the thread.
 */
#include <qvjsonconfig/afaWrappers/DirectoryPoller.h>
#include <qvcmn/osdep/system.h>
#include <qverr/exception.h>
#include <qverr/logException.h>
#include <qvsdbg/qvsdbg.h>

#include <cxxabi.h>
#include <time.h>

#include <cerrno>
#include <exception>

namespace qvjsonconfig {

namespace {

constexpr const char kSource[] = "./dep_mirror/deps/qvjsonconfig/includes/qvjsonconfig/afaWrappers/DirectoryPoller.h";
constexpr std::int32_t kErrorLevel = 0x4000;
constexpr std::uint32_t kRetryMilliseconds = 10;

// Whether the exception being handled is the monitor's report that the
// watched directory no longer exists.
bool directoryIsGone() noexcept {
    // Rethrows the exception in flight to test it, so it is only called inside a catch handler.
    try {
        throw;
    } catch (const qverr::ExceptionBase& error) {
        return error.code() == qvapalerr_resourceNotFound;
    } catch (...) {
        return false;
    }
}

}  // namespace

DirectoryPoller::DirectoryPoller(const std::string& directory, SynchronizedConfigurationInterface& target)
    : target_(target), monitor_(directory), directory_(directory) {
    qvapal::tStatus status;
    thread_.start(&DirectoryPoller::threadBody, this, 0, qvapal::tThreadController::kDefaultName, status);
    qverr::throwIfError(status);
}

DirectoryPoller::~DirectoryPoller() { stop(); }

void DirectoryPoller::stop() {
    // Set before wake, so the woken thread sees it and leaves instead of waiting again.
    stop_.store(true);
    monitor_.wake();
    if (thread_.isStarted()) thread_.join();
}

void DirectoryPoller::threadBody(void* poller) { static_cast<DirectoryPoller*>(poller)->run(); }

void DirectoryPoller::run() {
    while (!stop_.load()) {
        bool waiting = true;
        try {
            const bool changed = monitor_.waitForChange();
            // Cleared once the wait returns, so a failure in signalChange is never taken for a
            // vanished directory.
            waiting = false;
            if (stop_.load()) break;
            // Only stop wakes the monitor, and a woken monitor stays woken:
            // waiting again would spin.
            if (!changed) break;
            target_.signalChange();
        } catch (abi::__forced_unwind&) {
            throw;
        } catch (...) {
            logException();
            if (waiting && directoryIsGone()) {
                static const qvsdbg_CallSite site = {kSource, __LINE__, "\n"};
                qvsdbg_printMessage(kErrorLevel, &site, "Watched directory %s no longer exists; its poller stops.",
                                    directory_.c_str());
                break;
            }
            qv::cmn::osdep::sleepMilliseconds(kRetryMilliseconds);
        }
    }
}

void DirectoryPoller::logException() noexcept {
    static const qvsdbg_CallSite qverrSite = {kSource, 116, "\n"};
    static const qvsdbg_CallSite otherSite = {kSource, 118, "\n"};
    qverr::logCurrentException(kErrorLevel, qverrSite, otherSite);
}

}  // namespace qvjsonconfig
