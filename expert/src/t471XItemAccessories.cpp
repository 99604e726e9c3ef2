// Accessory tracking of an IF module (the radio heads and RF switches behind
// a present module, followed through its radio-head notification session).
//
// Head-notification lifetime rules:
//  1. What the callback and the tasks reach lives in a counted block of its
//     own, the tracker, not in the item. Each queued task holds a counted
//     reference, so a task that runs after the item is gone finds valid
//     memory and does nothing.
//  2. The callback runs on the library's thread: it only queues, and nothing
//     it raises reaches that thread.
//  3. Nothing is queued once the item is gone, nor while the last counted
//     reference is being released; without an attached queue (the expert is
//     shutting down) a task is dropped.
//  4. The item's destructor shuts the tracker down before anything else goes:
//     the alive flag is cleared (a task still queued does nothing), the head
//     session is closed (closing waits for a callback in progress; none runs
//     afterwards, so no callback runs into a half-destroyed item), and a task
//     body that began before the flag was cleared is waited for.
//  5. The head-session and accessory-list mutexes are never held together;
//     the description mutex is a leaf.
#include "t471XItemInternal.h"

#include <qvjsonlh/CppJson.h>
#include <qvjsonlh/cJSONUtils.h>
#include <vudevicpp/notificationhandler.h>
#include <vudevicpp/task.h>
#include <vudevicpp/taskqueue.h>

#include <cjson/cJSON.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

namespace OrvelVudEVIExpert {

std::string describeIFModule(const std::string& interfacePath, const std::string& itemName, std::uint32_t productId,
                             const AccessoryMap& accessories) {
    char pid[24];
    std::snprintf(pid, sizeof pid, "%u", productId);
    qvjsonlh::CppJson description(qvjsonlh::createObject());
    cJSON* object = description.get();
    qvjsonlh::addMember(object, "deviceInterfacePath", qvjsonlh::createString(interfacePath));
    qvjsonlh::addMember(object, "resourceName", qvjsonlh::createString(itemName));
    qvjsonlh::addMember(object, "bitfileName", qvjsonlh::createString(""));
    qvjsonlh::addMember(object, "pid", qvjsonlh::createString(pid));
    qvjsonlh::addMember(object, "zarpItemName", qvjsonlh::createString(""));
    cJSON* children = cJSON_CreateArray();
    if (children == nullptr) throw std::bad_alloc();
    qvjsonlh::addMember(object, "childrenDevices", children);
    for (const auto& accessory : accessories) {
        if (accessory.second.ifModuleName != itemName) continue;
        char childPid[24];
        std::snprintf(childPid, sizeof childPid, "%lu", static_cast<unsigned long>(accessory.second.productId));
        cJSON* child = qvjsonlh::createObject();
        if (!cJSON_AddItemToArray(children, child)) {
            cJSON_Delete(child);
            throw std::bad_alloc();
        }
        qvjsonlh::addMember(child, "resourceName", qvjsonlh::createString(accessory.first));
        qvjsonlh::addMember(child, "pid", qvjsonlh::createString(childPid));
        cJSON* slot = cJSON_CreateNumber(static_cast<double>(accessory.second.port));
        if (slot == nullptr) throw std::bad_alloc();
        qvjsonlh::addMember(child, "slotNumber", slot);
    }
    return qvjsonlh::printFormatted(object);
}

t471XItem::AccessoryTracker::AccessoryTracker(std::string name, std::uint32_t productId, ExpertServices* services,
                                              void* library, std::string interfacePath, std::string description,
                                              std::vector<std::string> accessories)
    : name_(std::move(name)),
      productId_(productId),
      services_(services),
      headTable_(library),
      interfacePath_(std::move(interfacePath)),
      description_(std::move(description)),
      accessories_(std::move(accessories)) {}

t471XItem::AccessoryTracker::~AccessoryTracker() { closeSession(); }

std::string t471XItem::AccessoryTracker::interfacePath() const {
    std::lock_guard<std::mutex> lock(infoMutex_);
    return interfacePath_;
}

void t471XItem::AccessoryTracker::setInterfacePath(const std::string& path) {
    std::lock_guard<std::mutex> lock(infoMutex_);
    interfacePath_ = path;
}

std::string t471XItem::AccessoryTracker::description() const {
    std::lock_guard<std::mutex> lock(infoMutex_);
    return description_;
}

std::vector<std::string> t471XItem::AccessoryTracker::accessories() const {
    std::lock_guard<std::mutex> lock(listMutex_);
    return accessories_;
}

bool t471XItem::AccessoryTracker::hasSession() const {
    std::lock_guard<std::mutex> lock(headMutex_);
    return static_cast<bool>(head_);
}

void t471XItem::AccessoryTracker::openHeadNotificationSession() {
    std::lock_guard<std::mutex> lock(headMutex_);
    openLocked();
}

void t471XItem::AccessoryTracker::ensureHeadNotificationSession() {
    {
        std::lock_guard<std::mutex> lock(headMutex_);
        if (head_) return;
        openLocked();
    }
    addOrRemoveAccessoryNotification();
}

void t471XItem::AccessoryTracker::headNotificationCallback(void* context, std::int32_t code,
                                                           std::uint8_t kind) noexcept {
    try {
        if (code != 0 || context == nullptr) return;
        auto* tracker = static_cast<AccessoryTracker*>(context);
        if (kind == 1) {
            tracker->addOrRemoveAccessoryNotification();
        } else if (kind == 0) {
            tracker->closeAccessoryNotification();
        }
    } catch (...) {
        // Nothing may reach the library's thread.
    }
}

void t471XItem::AccessoryTracker::addOrRemoveAccessoryNotification() {
    enqueue(&AccessoryTracker::updateAccessoryList);
}

void t471XItem::AccessoryTracker::closeAccessoryNotification() { enqueue(&AccessoryTracker::closeHeadSession); }

void t471XItem::AccessoryTracker::updateAccessoryList() {
    std::lock_guard<std::mutex> lock(listMutex_);
    if (!alive_.load() || services_ == nullptr || services_->factory == nullptr) return;
    const std::string path = interfacePath();
    AccessoryMap discovered;
    services_->factory->discoverConnectedAccessories(path, name_, productId_, discovered);

    std::vector<std::string> current;
    for (const auto& accessory : discovered) current.push_back(accessory.first);  // sorted: map order
    std::vector<std::string> previous = accessories_;
    std::sort(previous.begin(), previous.end());
    std::vector<std::string> removed, added, kept;
    std::set_difference(previous.begin(), previous.end(), current.begin(), current.end(),
                        std::back_inserter(removed));
    std::set_difference(current.begin(), current.end(), previous.begin(), previous.end(),
                        std::back_inserter(added));
    std::set_intersection(current.begin(), current.end(), previous.begin(), previous.end(),
                          std::back_inserter(kept));
    accessories_ = current;
    {
        std::string description = describeIFModule(path, name_, productId_, discovered);
        std::lock_guard<std::mutex> info(infoMutex_);
        description_.swap(description);
    }
    for (const std::string& name : kept) discovered.erase(name);
    services_->factory->addAccessories(discovered);
    if (services_->cache != nullptr) {
        services_->cache->markItemsRemoved(removed);
        services_->cache->markItemsAdded(added);
    }
    if (services_->asyncHandler != nullptr) {
        services_->asyncHandler->notify(vudevicpp::kNotifyItemsRemoved, removed);
        services_->asyncHandler->notify(vudevicpp::kNotifyItemsAdded, added);
    }
}

void t471XItem::AccessoryTracker::closeHeadSession() {
    closeSession();
    std::lock_guard<std::mutex> lock(listMutex_);
    if (!alive_.load() || services_ == nullptr) return;
    if (services_->cache != nullptr) services_->cache->markItemsRemoved(accessories_);
    if (services_->asyncHandler != nullptr) {
        services_->asyncHandler->notify(vudevicpp::kNotifyItemsRemoved, accessories_);
    }
    accessories_.clear();
}

void t471XItem::AccessoryTracker::shutdown() noexcept {
    alive_.store(false);
    closeSession();
    // Waits for a task body that began before the flag was cleared.
    std::lock_guard<std::mutex> lock(listMutex_);
}

template <class Body>
struct t471XItem::AccessoryTracker::TaskBody {
    std::shared_ptr<AccessoryTracker> tracker;
    Body body;
    void operator()() const { ((*tracker).*body)(); }
};

void t471XItem::AccessoryTracker::enqueue(void (AccessoryTracker::*body)()) {
    if (services_ == nullptr || services_->queue == nullptr) return;
    // Null once the last counted reference is being released: the item
    // is gone and nothing is queued.
    std::shared_ptr<AccessoryTracker> self = weak_from_this().lock();
    if (!self || !alive_.load()) return;
    using Body = void (AccessoryTracker::*)();
    const vudevicpp::FunctorTask<TaskBody<Body>> task(TaskBody<Body>{std::move(self), body});
    // Without an attached queue (the expert is shutting down) it is dropped.
    services_->queue->enqueue(task);
}

void t471XItem::AccessoryTracker::openLocked() {
    const std::string path = interfacePath();
    if (head_ || path.empty()) return;
    try {
        head_ = std::make_unique<orvhead::orvHeadProxy>(headTable_.table, path.c_str(), "");
        head_->registerNotificationCallback(&AccessoryTracker::headNotificationCallback, this);
    } catch (...) {
        // The session stays absent, or open without a callback.
    }
}

void t471XItem::AccessoryTracker::closeSession() noexcept {
    std::unique_ptr<orvhead::orvHeadProxy> session;
    {
        std::lock_guard<std::mutex> lock(headMutex_);
        session.swap(head_);
    }
    // Closing waits for a callback in progress; none runs afterwards.
    session.reset();
}

t471XItem::~t471XItem() { tracker_->shutdown(); }

std::string t471XItem::interfacePath() const { return tracker_->interfacePath(); }
std::string t471XItem::deviceDescription() const { return tracker_->description(); }
std::vector<std::string> t471XItem::accessoryNames() const { return tracker_->accessories(); }
bool t471XItem::hasHeadSession() const { return tracker_->hasSession(); }

}  // namespace OrvelVudEVIExpert
