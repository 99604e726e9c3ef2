// How item changes reach the host.
//
// The host registers one IkzSysFrameworkNotificationHandler (its sink) with
// the adapter. SyncNotificationHandler, inside the adapter, holds that sink
// and delivers on the calling thread, one delivery at a time.
// AsyncNotificationHandler is what the expert's producers talk to: it copies
// each notification into a task on the task queue, so that a worker makes the
// synchronous delivery and no producer ever waits on the host.
//
// Names travel inside the expert as UTF-8 and reach the host as wide
// strings. Kinds are passed to the sink unchanged.
#ifndef VUDEVICPP_NOTIFICATIONHANDLER_H
#define VUDEVICPP_NOTIFICATIONHANDLER_H

#include <kzsys/kzsys.h>
#include <vudevicpp/cqvcs.h>
#include <vudevicpp/sharedptrhelper.h>
#include <vudevicpp/task.h>
#include <vudevicpp/taskqueue.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vudevicpp {

// Notification kinds (the item cache uses the same numbers).
constexpr std::uint32_t kNotifyItemsAdded = 1;
constexpr std::uint32_t kNotifyItemsRemoved = 2;
constexpr std::uint32_t kNotifyItemsChanged = 3;

// Item names, UTF-8.
typedef std::vector<std::string> NameList;

class NotificationHandler {
  public:
    virtual ~NotificationHandler();

    // notify(kind, {name}).
    virtual void notify(std::uint32_t kind, const std::string& name) = 0;
    virtual void notify(std::uint32_t kind, const NameList& names) = 0;
    // Whether a notification would reach a sink now.
    virtual bool hasSink(std::uint32_t kind, const NameList& names) = 0;

  protected:
    NotificationHandler() = default;
    NotificationHandler(const NotificationHandler&) = default;
    NotificationHandler& operator=(const NotificationHandler&) = default;
};

// Delivers to the host's sink on the calling thread. The critical section is
// held while the host's Notify runs: one delivery at a time reaches the host,
// and clearing the sink from another thread waits for a delivery in flight.
// The section is recursive, so the host may clear or replace the sink from
// inside its own Notify; the delivery in progress keeps its own reference.
class SyncNotificationHandler : public NotificationHandler {
  public:
    // source is passed as the first argument of every Notify; no reference
    // is taken on it (the handler lives inside it). Starts without a sink.
    // Throws std::bad_alloc when the section cannot be created.
    explicit SyncNotificationHandler(IkzSysExpert2* source);
    // Releases the sink, if any.
    ~SyncNotificationHandler() override;
    SyncNotificationHandler(const SyncNotificationHandler&) = delete;
    SyncNotificationHandler& operator=(const SyncNotificationHandler&) = delete;

    // Keeps a reference on sink and releases the previous one; null clears.
    void setSink(IkzSysFrameworkNotificationHandler* sink);
    // Releases the sink, if any, once no delivery is in flight.
    void clearSink();

    void notify(std::uint32_t kind, const std::string& name) override;
    // Without a sink nothing is built. A list that cannot be built (memory,
    // a name that is not valid UTF-8) drops this notification silently; the
    // sink's result is not looked at.
    void notify(std::uint32_t kind, const NameList& names) override;
    // A lock-free peek: true when a sink is set; the arguments are unused.
    bool hasSink(std::uint32_t kind, const NameList& names) override;

  private:
    Brindle::CqvCS section_;
    // Written under the section; read without it only by hasSink().
    std::atomic<IkzSysFrameworkNotificationHandler*> sink_{nullptr};
    IkzSysExpert2* const source_;
};

// Queues each notification as a task; a worker delivers it through the inner
// handler. Neither the inner handler nor the queue is owned.
class AsyncNotificationHandler : public NotificationHandler {
  public:
    AsyncNotificationHandler(NotificationHandler& inner, TaskQueue& queue) : inner_(&inner), queue_(&queue) {}
    AsyncNotificationHandler(const AsyncNotificationHandler&) = delete;
    AsyncNotificationHandler& operator=(const AsyncNotificationHandler&) = delete;

    void notify(std::uint32_t kind, const std::string& name) override;
    // Queues nothing for an empty list or when the inner handler has no
    // sink. Allocation failure passes to the caller; nothing is queued then.
    void notify(std::uint32_t kind, const NameList& names) override;
    bool hasSink(std::uint32_t kind, const NameList& names) override;

  private:
    NotificationHandler* const inner_;
    TaskQueue* const queue_;
};

// The payload of a queued delivery: the target, the kind and its own copy of
// the names. Run as FunctorTask<NotifyWorkItem>.
class NotifyWorkItem {
  public:
    NotifyWorkItem(NotificationHandler& target, std::uint32_t kind, NameList names)
        : target_(&target), kind_(kind), names_(std::move(names)) {}

    void operator()() const { target_->notify(kind_, names_); }

    std::uint32_t kind() const { return kind_; }
    const NameList& names() const { return names_; }

  private:
    NotificationHandler* target_;
    std::uint32_t kind_;
    NameList names_;
};

// Property tags, for asynchronous attribute updates.
typedef std::vector<std::uint32_t> TagList;

// The payload of an asynchronous property update: fills the item's slowly
// updated properties, then reports the item changed (kind 3) whether or not
// a value changed. Holds one reference on the item's holder, so the item
// lives as long as any copy of the update. Run as
// FunctorTask<AsyncAttributeUpdater>.
//
// ItemType needs `fillPropertyBag(const TagList&)` (its result is ignored)
// and `getName()` giving the UTF-8 name.
template <class ItemType>
class BasicAsyncAttributeUpdater {
  public:
    typedef SharedPtrHelper<ItemType> Holder;

    // Takes a reference of its own on holder; handler is not owned.
    BasicAsyncAttributeUpdater(NotificationHandler& handler, Holder& holder, TagList tags)
        : handler_(&handler), holder_(&holder), tags_(std::move(tags)) {
        holder_->addRef();
    }
    BasicAsyncAttributeUpdater(const BasicAsyncAttributeUpdater& other)
        : handler_(other.handler_), holder_(other.holder_), tags_(other.tags_) {
        holder_->addRef();
    }
    BasicAsyncAttributeUpdater& operator=(const BasicAsyncAttributeUpdater&) = delete;
    ~BasicAsyncAttributeUpdater() { holder_->release(); }

    void operator()() const {
        ItemType* const item = holder_->get();
        (void)item->fillPropertyBag(tags_);
        handler_->notify(kNotifyItemsChanged, item->getName());
    }

    const TagList& tags() const { return tags_; }

  private:
    NotificationHandler* handler_;
    Holder* holder_;
    TagList tags_;
};

// The item interface, declared with the item cache.
class Item;
typedef BasicAsyncAttributeUpdater<Item> AsyncAttributeUpdater;

}  // namespace vudevicpp

#endif  // VUDEVICPP_NOTIFICATIONHANDLER_H
