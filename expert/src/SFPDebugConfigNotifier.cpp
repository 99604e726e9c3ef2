/*
 * Holds the paths of a debug configuration file and its directory under the shared state
 * directory, together with the notification handler and item cache. It stops and releases a file
 * watcher. Example: with sharedStateDir "/s", the directory is "/s/qv-orvel" and the file is
 * "/s/qv-orvel/qv-orvel.config".
 */
#include <orvelexpert/SFPDebugConfigNotifier.h>

#include <qvsysq/stdpath_util.h>

namespace SFPDebugConfig {

namespace {

constexpr char kDirectoryName[] = "qv-orvel";
constexpr char kFileEnding[] = ".config";

}  // namespace

SFPDebugConfigNotifier::SFPDebugConfigNotifier(vudevicpp::NotificationHandler* notificationHandler,
                                               vudevicpp::ItemCacheInterface* itemCache)
    : SFPDebugConfigNotifier(notificationHandler, itemCache, qvsysq::getSharedStateDir()) {}

SFPDebugConfigNotifier::SFPDebugConfigNotifier(vudevicpp::NotificationHandler* notificationHandler,
                                               vudevicpp::ItemCacheInterface* itemCache,
                                               const std::string& sharedStateDir)
    : configurationFile_(sharedStateDir + "/" + kDirectoryName + "/" + kDirectoryName + kFileEnding),
      directory_(sharedStateDir + "/" + kDirectoryName),
      notificationHandler_(notificationHandler),
      itemCache_(itemCache) {}

SFPDebugConfigNotifier::~SFPDebugConfigNotifier() {
    stop();
    // The watcher is released even when stop returned early because running_ was false.
    watcher_.reset();
}

void SFPDebugConfigNotifier::stop() noexcept {
    // Without both a running flag and a watcher, the call does nothing, so stop may be called more
    // than once.
    if (!running_ || !watcher_) return;
    // The poller's own stop wakes its monitor and joins its thread.
    watcher_->stop();
    running_ = false;
    watcher_.reset();
}

}  // namespace SFPDebugConfig
