// Turns the changes of one device configuration into item-cache marks and
// host notifications.
//
// One handler per configuration (main, radio heads, RF switches) runs on a
// thread of its own:
//
//     EventNotificationHandler handler(config, cache, notifications, isMain);
//     controller.startDefault(handler, status);   // thread "qvorvelvudeviexpert"
//     ...
//     config.stop();                              // run() returns
//     controller.join();
//
// Every batch of changes is handed over kind by kind in ascending order
// (1 added, 2 removed, 3 changed): first to the item cache, then to the
// notification handler, so that a host that asks for the item names after a
// notification finds the change at least pending. The main configuration's
// handler then tells the simulated FPGA-device plug-in, once per batch,
// that its device list may have changed.
#ifndef ORVELEXPERT_EVENTNOTIFICATIONHANDLER_H
#define ORVELEXPERT_EVENTNOTIFICATIONHANDLER_H

#include <qvapal/thread.h>
#include <qvjsonconfig/SynchronizedConfiguration.h>
#include <vudevicpp/itemcache.h>
#include <vudevicpp/notificationhandler.h>

#include <string>
#include <vector>

namespace OrvelVudEVIExpert {

// The item names of device tokens, in their order: a token beginning with
// "PCI:" or "USB:" has its first "/" replaced by "-"; every other token is
// its own name.
std::vector<std::string> itemNamesOfTokens(const std::vector<std::string>& tokens);

class EventNotificationHandler final : public OrvelVudEviExpert::nQVAPAL000::iThread {
  public:
    // Nothing is owned; everything must outlive the handler's thread.
    // `notifyPlugIn` is set only for the main configuration's handler.
    EventNotificationHandler(qvjsonconfig::SynchronizedConfigurationInterface* configuration,
                             vudevicpp::ItemCacheInterface* itemCache,
                             vudevicpp::NotificationHandler* notificationHandler, bool notifyPlugIn) noexcept;
    ~EventNotificationHandler() override = default;
    EventNotificationHandler(const EventNotificationHandler&) = delete;
    EventNotificationHandler& operator=(const EventNotificationHandler&) = delete;

    // Waits for changes and hands them on until the configuration is
    // stopped. Never throws: a failure to mark or queue one kind is logged
    // and the handler goes on with the next.
    void run() override;

    // Hands one batch on, as run() does for every batch it receives.
    void deliver(const qvjsonconfig::ChangeMap& changes) noexcept;

  private:
    qvjsonconfig::SynchronizedConfigurationInterface* const configuration_;
    vudevicpp::ItemCacheInterface* const itemCache_;
    vudevicpp::NotificationHandler* const notificationHandler_;
    const bool notifyPlugIn_;
};

}  // namespace OrvelVudEVIExpert

#endif
