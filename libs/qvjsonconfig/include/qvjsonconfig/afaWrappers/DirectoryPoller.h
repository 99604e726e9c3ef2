// Turns edits of a configuration directory into change signals.
//
// A DirectoryPoller runs a thread of its own ("qvorvelvudeviexpert") that
// waits on a directory monitor and calls `signalChange` of its target for
// every change the monitor reports; the target's consumer then reloads the
// file. Failures inside the loop are printed (debug level 0x4000) and the
// wait is retried 10 ms later, except that a watched directory that has
// been deleted is printed once and ends the thread: nothing can change in
// it any more.
//
// Stop the poller (or destroy it) before the target goes.
#ifndef QVJSONCONFIG_AFAWRAPPERS_DIRECTORYPOLLER_H
#define QVJSONCONFIG_AFAWRAPPERS_DIRECTORYPOLLER_H

#include <qvafa/DirectoryMonitor.h>
#include <qvapal/thread.h>
#include <qvjsonconfig/SynchronizedConfiguration.h>

#include <atomic>
#include <boost/noncopyable.hpp>
#include <string>

namespace qvjsonconfig {

class DirectoryPoller : private boost::noncopyable {
  public:
    // Watches `directory` and starts the thread. A directory that cannot be
    // watched, or a thread that cannot be started (-52008), is thrown as
    // qverr::Exception and nothing is left running.
    DirectoryPoller(const std::string& directory, SynchronizedConfigurationInterface& target);
    // Stops first.
    ~DirectoryPoller();

    // Ends the thread and returns once it has ended; the wake-up that ends
    // it does not signal the target. Further calls do nothing.
    void stop();

    // Prints the exception being handled; call only inside a handler.
    static void logException() noexcept;

  private:
    static void threadBody(void* poller);
    void run();

    std::atomic<bool> stop_{false};
    SynchronizedConfigurationInterface& target_;
    qvapal::tThread thread_;
    qvafa::DirectoryMonitor monitor_;
    std::string directory_;
};

}  // namespace qvjsonconfig

#endif
