// The interface of every item the expert shows to the host, and the counted
// holder through which items are shared.
//
// An item is one name with a property bag. The item cache, queued tasks and
// the expert's item operations share an item through its holder
// (SharedPtrHelper<Item>), whose reference count is intrusive and atomic: an
// item handed out stays usable after the cache has dropped it, and the last
// holder to let go destroys it, on whichever thread that is.
//
// Every operation reports failure only by throwing: HResultException and its
// subclasses for failures the host understands as they are, status-carrying
// qverr exceptions for the rest. Items lock for themselves; any operation may
// be called from several host threads at once.
#ifndef VUDEVICPP_ITEM_H
#define VUDEVICPP_ITEM_H

#include <kzsys/kzsys.h>
#include <vudevicpp/sharedptrhelper.h>

#include <boost/intrusive_ptr.hpp>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace vudevicpp {

// Answers of Item::getAttributeUpdateMode.
constexpr std::int32_t kAttributeUpdateOnRefresh = 1;  // filled by refresh()
constexpr std::int32_t kAttributeUpdateSlow = 2;       // filled only by fillPropertyBag()

class Item {
  public:
    virtual ~Item();

    // How the property under tag is kept up to date (the constants above).
    virtual std::int32_t getAttributeUpdateMode(std::uint32_t tag) = 0;
    // Marks the cached properties stale; the next refresh() re-reads them.
    virtual void invalidate() = 0;
    // Brings the property bag up to date where it is stale.
    virtual void refresh() = 0;
    // Fills the slowly updated properties among tags into the bag; true when
    // a value changed.
    virtual bool fillPropertyBag(const std::vector<std::uint32_t>& tags) = 0;
    // A copy of the item's bag with the same values and no modified marks;
    // the caller owns one reference on it.
    virtual IkzSysPropertyBag4* getPropertyBag() = 0;
    // A copy of the item's name (UTF-8), the key under which it is cached.
    // Does not fail.
    virtual std::string getName() = 0;
    virtual void setLocale(std::int32_t localeId) = 0;

    // Renames the item. newItemName stays empty when no other item needs
    // fresh properties, else it names the item whose properties changed.
    virtual void rename(const std::string& newName, std::uint32_t flags, std::string& newItemName) = 0;
    // Checks the changes in the bag (changedTags lists its modified tags)
    // and adds the tags it accepts; may set a message for the host.
    virtual void validateChanges(IkzSysPropertyBag4* changes, const std::vector<std::uint32_t>& changedTags,
                                 std::set<std::uint32_t>& acceptedTags, std::string& message) = 0;
    virtual void applyChanges(IkzSysPropertyBag4* changes, const std::vector<std::uint32_t>& changedTags,
                              bool& result, std::string& message) = 0;
    // A mode the item does not support throws InvalidModeException.
    virtual void reset(std::int32_t mode, bool& result, std::string& message) = 0;
    virtual void selfTest(std::int32_t mode, std::string& message) = 0;
    virtual void selfCalibrate(std::string& message) = 0;

    // The firmware operations, with the host's arguments as they arrive.
    virtual std::string firmwareOp8(bool flag, std::int32_t value, const std::string& text,
                                    std::uint32_t flags, IkzSysBinaryImage* image) = 0;
    virtual void updateFirmwareFromImage(const std::string& text, bool flag, const std::string& text2,
                                         IkzSysBinaryImage* image, bool& result) = 0;
    virtual void firmwareOp5(const std::string& text, bool flag, const std::string& text2, bool& result) = 0;
    virtual void firmwareOp6(const std::string& text) = 0;
    virtual void getFirmwareStatus(std::int32_t& firstValue, std::int32_t& secondValue,
                                   std::string& message) = 0;

    // Deletes the item (mode -1 only checks); dependentsDeleted tells
    // whether items that depended on it went too.
    virtual void deleteItem(std::int32_t mode, bool& dependentsDeleted, std::string& message) = 0;
    // Adds the tags the item can import and export.
    virtual void getExportableTags(std::set<std::uint32_t>& tags) = 0;

  protected:
    Item() = default;
    Item(const Item&) = default;
    Item& operator=(const Item&) = default;
};

typedef SharedPtrHelper<Item> ItemHolder;

// Lets boost::intrusive_ptr count item holders.
inline void intrusive_ptr_add_ref(ItemHolder* holder) noexcept { holder->addRef(); }
inline void intrusive_ptr_release(ItemHolder* holder) noexcept { holder->release(); }

// One reference on an item's holder, released when the pointer goes.
typedef boost::intrusive_ptr<ItemHolder> ItemHolderPtr;

// A new holder owning item; the returned pointer holds its only reference.
// When the holder cannot be made (std::bad_alloc) the item is deleted.
inline ItemHolderPtr makeItemHolder(Item* item) { return ItemHolderPtr(ItemHolder::create(item), false); }

}  // namespace vudevicpp

#endif  // VUDEVICPP_ITEM_H
