// What the source files of the IF-module item share among themselves; not
// part of the expert's headers. Each concept of the item has its own file:
//   t471XItem.cpp                 construction, refresh, changes, reset,
//                                 self-test, deletion, firmware, creation
//   t471XItemAccessories.cpp      accessory tracking and the head-notification
//                                 lifetime rules
//   t471XItemSlowAttributes.cpp   attributes filled on request
//   t471XItemAssociations.cpp     LO and baseband associations
//   t471XItemDebugSession.cpp     the debug-session store
#ifndef ORVELEXPERT_T471XITEMINTERNAL_H
#define ORVELEXPERT_T471XITEMINTERNAL_H

#include <orvelexpert/PropertyTags.h>
#include <orvelexpert/t471XItem.h>

#include <qvapal/status.h>
#include <vudevicpp/hresultexception.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace OrvelVudEVIExpert {

namespace t471XItemDetail {

constexpr char kUnit[] = "source/qvOrvelVudEVIExpert/t471XItem";
constexpr vudevicpp::ErrorLocation at(std::int32_t line) { return {kUnit, line, qvapal::kComponentName}; }

// The short names this item uses; the meaning of the last three depends on the item.
constexpr std::uint32_t kTagName = kTagItemName;
constexpr std::uint32_t kTagAlias = kTagAliasOrResourceName;
constexpr std::uint32_t kTagChassis = kTagParentOrChassis;
constexpr std::uint32_t kTagSlot = kTagSlotOrPort;

constexpr std::int32_t kFlash = CalInfoAccessor::kFlashLocation;

}  // namespace t471XItemDetail

struct t471XItem::DataSessions {
    std::unique_ptr<devicehal::DeviceHALProxy> device;
    std::unique_ptr<dataaccesshal::DataAccessHALProxy> dataAccess;  // closed first
};

// What the head callback and the queued tasks reach: counted, so that it
// outlives every task that refers to it, and told by the item's destructor
// that the item is gone (the rules: t471XItemAccessories.cpp).
class t471XItem::AccessoryTracker : public std::enable_shared_from_this<AccessoryTracker> {
  public:
    AccessoryTracker(std::string name, std::uint32_t productId, ExpertServices* services, void* library,
                     std::string interfacePath, std::string description, std::vector<std::string> accessories);
    ~AccessoryTracker();

    std::string interfacePath() const;
    void setInterfacePath(const std::string& path);
    std::string description() const;
    std::vector<std::string> accessories() const;
    bool hasSession() const;

    void openHeadNotificationSession();
    void ensureHeadNotificationSession();

    // Called by the hardware library on its own thread: only queues.
    static void headNotificationCallback(void* context, std::int32_t code, std::uint8_t kind) noexcept;

    void addOrRemoveAccessoryNotification();
    void closeAccessoryNotification();

    void updateAccessoryList();
    void closeHeadSession();

    // The item is going: no callback after this returns, and no task still
    // queued does anything.
    void shutdown() noexcept;

  private:
    template <class Body>
    struct TaskBody;

    void enqueue(void (AccessoryTracker::*body)());
    void openLocked();
    void closeSession() noexcept;

    const std::string name_;
    const std::uint32_t productId_;
    ExpertServices* const services_;
    haldynlib::LibBinding<orvheaddynlib::orvHead> headTable_;
    std::atomic<bool> alive_{true};

    mutable std::mutex infoMutex_;  // leaf
    std::string interfacePath_;
    std::string description_;

    mutable std::mutex headMutex_;
    std::unique_ptr<orvhead::orvHeadProxy> head_;

    mutable std::mutex listMutex_;
    std::vector<std::string> accessories_;
};

}  // namespace OrvelVudEVIExpert

#endif
