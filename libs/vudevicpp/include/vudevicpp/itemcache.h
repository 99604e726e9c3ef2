// The items the expert shows to the host, by name, brought up to date lazily.
//
// Producers (configuration-change handlers, create and delete operations,
// the items themselves) only record which names were added, changed or
// removed; the next refresh() applies everything recorded in one step,
// dropping removed items, invalidating changed ones and asking the item
// factory for the added ones. Every item operation of the expert refreshes
// the cache first and then looks the item up.
//
//     cache.notify(kNotifyItemsAdded, names);   // any thread, never waits on a refresh
//     cache.refresh();                          // applies what was recorded
//     ItemHolderPtr item = cache.getItem(name); // ItemNotExistException when unknown
//
// Locking: the map section guards the map, the pending section the recorded
// names. The map section is always entered first; only refresh() holds both,
// and the pending one only while it takes the recorded names over, so
// recording never waits for a refresh that is calling the factory or items.
// The factory's and the items' operations run under the map section; it is
// recursive, so they may read the cache on the same thread.
#ifndef VUDEVICPP_ITEMCACHE_H
#define VUDEVICPP_ITEMCACHE_H

#include <vudevicpp/cqvcs.h>
#include <vudevicpp/item.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vudevicpp {

// Makes the items the cache holds.
class ItemFactory {
  public:
    virtual ~ItemFactory();

    // The names (UTF-8) of every item that exists now.
    virtual std::vector<std::string> listItemNames() = 0;
    // One new item for every name it can make one for, in the order of the
    // names; a name it cannot make an item for is passed over, so one bad
    // device does not stop the others.
    virtual std::vector<ItemHolderPtr> createItems(const std::vector<std::string>& names) = 0;

  protected:
    ItemFactory() = default;
    ItemFactory(const ItemFactory&) = default;
    ItemFactory& operator=(const ItemFactory&) = default;
};

// The owner destroys a cache as its concrete class.
class ItemCacheInterface {
  public:
    virtual void refresh() = 0;
    // Appends every cached name, in ascending byte order.
    virtual void getItemNames(std::vector<std::string>& names) const = 0;
    virtual bool isEmpty() const = 0;
    // Throws ItemNotExistException (0x80040375) for a name not cached.
    virtual ItemHolderPtr getItem(const std::string& name) const = 0;
    virtual bool contains(const std::string& name) const = 0;
    // Every cached item, in name order.
    virtual std::vector<ItemHolderPtr> getItems() const = 0;

    virtual void markItemsAdded(const std::vector<std::string>& names) = 0;
    virtual void markItemAdded(const std::string& name) = 0;
    virtual void markItemsChanged(const std::vector<std::string>& names) = 0;
    virtual void markItemChanged(const std::string& name) = 0;
    virtual void markItemsRemoved(const std::vector<std::string>& names) = 0;
    virtual void markItemRemoved(const std::string& name) = 0;

    // The notification kinds of the notification handlers: kind 1 marks
    // added, 2 removed, 3 changed; kind 4 throws
    // UnexpectedException (0x8000FFFF); any other kind does nothing.
    virtual void notify(std::uint32_t kind, const std::string& name) = 0;
    virtual void notify(std::uint32_t kind, const std::vector<std::string>& names) = 0;

  protected:
    ItemCacheInterface() = default;
    ItemCacheInterface(const ItemCacheInterface&) = default;
    ItemCacheInterface& operator=(const ItemCacheInterface&) = default;
    ~ItemCacheInterface() = default;
};

class ItemCache : public ItemCacheInterface {
  public:
    // The factory is not owned and must outlive the cache. Throws
    // std::bad_alloc when a section cannot be created.
    explicit ItemCache(ItemFactory& factory);
    // Drops the cache's reference on every item. Virtual: a derived cache
    // may be deleted through this class.
    virtual ~ItemCache();
    ItemCache(const ItemCache&) = delete;
    ItemCache& operator=(const ItemCache&) = delete;

    // Applies the recorded changes: removed names leave the map, cached
    // items named as changed are invalidated once per record, and the
    // factory makes the added ones, cached under the names they report (a
    // name already cached keeps its item). The first refresh takes the
    // factory's full list as the added names instead of what was recorded.
    //
    // An exception from the factory or an item leaves the refresh at that
    // point and reaches the caller; what was applied stays applied, and the
    // names not applied are kept, ahead of anything recorded meanwhile, for
    // the next refresh. A first refresh whose listing failed is repeated.
    void refresh() override;

    void getItemNames(std::vector<std::string>& names) const override;
    bool isEmpty() const override;
    ItemHolderPtr getItem(const std::string& name) const override;
    bool contains(const std::string& name) const override;
    std::vector<ItemHolderPtr> getItems() const override;

    // Recording keeps arrival order and duplicates.
    void markItemsAdded(const std::vector<std::string>& names) override;
    void markItemAdded(const std::string& name) override;
    void markItemsChanged(const std::vector<std::string>& names) override;
    void markItemChanged(const std::string& name) override;
    void markItemsRemoved(const std::vector<std::string>& names) override;
    void markItemRemoved(const std::string& name) override;

    // Dispatch to the mark operations through the interface, so a derived
    // cache's overrides are the ones called.
    void notify(std::uint32_t kind, const std::string& name) override;
    void notify(std::uint32_t kind, const std::vector<std::string>& names) override;

  private:
    struct Pending {
        std::vector<std::string> added;
        std::vector<std::string> changed;
        std::vector<std::string> removed;
    };

    void applyChanges(Pending& taken, bool firstRefresh);
    void insertCreated(const std::vector<std::string>& asked, const std::vector<ItemHolderPtr>& created);
    void putBack(Pending& unapplied) noexcept;
    void markFirstRefreshDone();

    ItemFactory& factory_;
    mutable Brindle::CqvCS mapSection_;
    std::map<std::string, ItemHolderPtr> items_;  // under mapSection_
    Brindle::CqvCS pendingSection_;
    // Under pendingSection_. Set once a first refresh has listed every item.
    bool listed_ = false;
    Pending pending_;
};

}  // namespace vudevicpp

#endif  // VUDEVICPP_ITEMCACHE_H
