#include <orvelexpert/EventNotificationHandler.h>

#include <orvelexpert/simZARPPluginClient.h>
#include <qverr/logException.h>
#include <qvsdbg/qvsdbg.h>

namespace OrvelVudEVIExpert {

namespace {

// Whether the token names a bus device, whose item name differs from it.
bool isBusToken(const std::string& token) {
    return token.compare(0, 4, "PCI:") == 0 || token.compare(0, 4, "USB:") == 0;
}

void logDeliveryFailure() noexcept {
    static const qvsdbg_CallSite site = QVSDBG_CALL_SITE;
    qverr::logCurrentException(QVSDBG_LEVEL_ERROR, site);
}

}  // namespace

std::vector<std::string> itemNamesOfTokens(const std::vector<std::string>& tokens) {
    std::vector<std::string> names;
    names.reserve(tokens.size());
    for (const std::string& token : tokens) {
        names.push_back(token);
        if (!isBusToken(token)) continue;
        const std::string::size_type slash = token.find('/');
        if (slash != std::string::npos) names.back()[slash] = '-';
    }
    return names;
}

EventNotificationHandler::EventNotificationHandler(qvjsonconfig::SynchronizedConfigurationInterface* configuration,
                                                   vudevicpp::ItemCacheInterface* itemCache,
                                                   vudevicpp::NotificationHandler* notificationHandler,
                                                   bool notifyPlugIn) noexcept
    : configuration_(configuration),
      itemCache_(itemCache),
      notificationHandler_(notificationHandler),
      notifyPlugIn_(notifyPlugIn) {}

void EventNotificationHandler::run() {
    qvjsonconfig::ChangeMap changes;
    for (;;) {
        bool changed = false;
        try {
            changed = configuration_->waitForChange(changes);
        } catch (const std::exception&) {
            // The wait keeps failures of re-reading to itself; what is left
            // (memory for the batch) loses this batch only. The next wait
            // blocks again until the next signal.
            logDeliveryFailure();
            changes.clear();
            continue;
        }
        if (!changed) return;
        deliver(changes);
        changes.clear();
    }
}

void EventNotificationHandler::deliver(const qvjsonconfig::ChangeMap& changes) noexcept {
    // The map is ordered by kind: added, removed, changed.
    for (const auto& kind : changes) {
        try {
            const std::vector<std::string> names = itemNamesOfTokens(kind.second);
            const auto code = static_cast<std::uint32_t>(kind.first);
            // The cache first: a host told of the change must find it.
            itemCache_->notify(code, names);
            notificationHandler_->notify(code, names);
        } catch (...) {
            // Memory ran out or a kind was refused: this kind is lost, the
            // next may still go through, and the thread lives on.
            logDeliveryFailure();
        }
    }
    if (notifyPlugIn_) simZARPPluginClient::notifyDevicesChanged();
}

}  // namespace OrvelVudEVIExpert
