// Knows where the IF modules' debug configuration lives and can own a
// watcher of its directory. Nothing in the expert starts the watcher: the
// notifier is built stopped and stays so; it is built and destroyed with
// the expert.
#ifndef ORVELEXPERT_SFPDEBUGCONFIGNOTIFIER_H
#define ORVELEXPERT_SFPDEBUGCONFIGNOTIFIER_H

#include <qvjsonconfig/afaWrappers/DirectoryPoller.h>
#include <vudevicpp/itemcache.h>
#include <vudevicpp/notificationhandler.h>

#include <memory>
#include <string>

namespace SFPDebugConfig {

class SFPDebugConfigNotifier {
  public:
    // The directory is sharedstatedir + "/qv-orvel" (directly below the
    // shared-state directory) and the file the directory +
    // "/qv-orvel.config". Starts nothing and touches no file; the pointers
    // are kept for a watcher and not owned. Throws qverr::Exception when the
    // standard directories cannot be had.
    SFPDebugConfigNotifier(vudevicpp::NotificationHandler* notificationHandler, vudevicpp::ItemCacheInterface* itemCache);
    // The same below `sharedStateDir`.
    SFPDebugConfigNotifier(vudevicpp::NotificationHandler* notificationHandler, vudevicpp::ItemCacheInterface* itemCache,
                           const std::string& sharedStateDir);
    // stop(), then releases a watcher still held.
    virtual ~SFPDebugConfigNotifier();
    SFPDebugConfigNotifier(const SFPDebugConfigNotifier&) = delete;
    SFPDebugConfigNotifier& operator=(const SFPDebugConfigNotifier&) = delete;

    // Ends a running watcher's thread and releases the watcher; otherwise
    // does nothing. Any number of calls.
    void stop() noexcept;

    bool isRunning() const noexcept { return running_; }
    const std::string& configurationFile() const noexcept { return configurationFile_; }
    const std::string& directory() const noexcept { return directory_; }

  private:
    std::string configurationFile_;
    std::string directory_;
    // Held for a watcher, which nothing in the expert starts.
    [[maybe_unused]] vudevicpp::NotificationHandler* notificationHandler_;
    [[maybe_unused]] vudevicpp::ItemCacheInterface* itemCache_;
    std::unique_ptr<qvjsonconfig::DirectoryPoller> watcher_;
    bool running_ = false;
};

}  // namespace SFPDebugConfig

#endif
