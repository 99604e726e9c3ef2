/*
 * Keeps a map of items by name that changes only when refresh runs. Notifications record added,
 * changed and removed names in pending lists under pendingSection_, and refresh swaps those lists
 * out and applies them to the map under mapSection_. Refresh holds mapSection_ throughout and
 * takes pendingSection_ only briefly inside it, so marking never waits for a refresh to finish,
 * and readers see the map either before or after a whole refresh. The first refresh replaces the
 * recorded names with the factory's full list. When applying fails, the names not applied go back
 * ahead of those recorded meanwhile and are tried on the next refresh.
 */
#include <qvsdbg/qvsdbg.h>
#include <qvapal/status.h>
#include <vudevicpp/hresultexception.h>
#include <vudevicpp/itemcache.h>
#include <vudevicpp/notificationhandler.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace vudevicpp {
namespace {

constexpr const char* kComponent = qvapal::kComponentName;
constexpr char kCacheFile[] = "ItemCache";
// Fixed values passed as the line of each raise site's ErrorLocation, under the file name
// kCacheFile.
constexpr std::int32_t kLineItemNotExist = 44;
constexpr std::int32_t kLineUnexpectedKindOne = 129;
constexpr std::int32_t kLineUnexpectedKindList = 146;
// A kind the host protocol reserves; recording it is a caller's fault.
constexpr std::uint32_t kReservedKind = 4;

constexpr std::int32_t kDebugLevel = QVSDBG_LEVEL_INFO;

ErrorLocation location(std::int32_t line) noexcept { return ErrorLocation{kCacheFile, line, kComponent}; }

void append(std::vector<std::string>& to, const std::vector<std::string>& names) {
    to.insert(to.end(), names.begin(), names.end());
}

// Puts `later` (recorded while a refresh ran) behind `earlier` (what that
// refresh could not apply) and leaves the result in `later`.
void requeue(std::vector<std::string>& earlier, std::vector<std::string>& later) noexcept {
    // An empty earlier leaves later as it is. Example: earlier {a, b}, later {c} yields later {a,
    // b, c}; if the room cannot be reserved, a and b are dropped and logged instead.
    if (earlier.empty()) return;
    try {
        earlier.reserve(earlier.size() + later.size());
    } catch (...) {
        static const qvsdbg_CallSite site = QVSDBG_CALL_SITE;
        qvsdbg_printMessage(kDebugLevel, &site,
                            "Out of memory: %zu item names a failed refresh left are dropped",
                            earlier.size());
        return;
    }
    // Cannot throw once the room is there.
    earlier.insert(earlier.end(), std::make_move_iterator(later.begin()),
                   std::make_move_iterator(later.end()));
    // The swap leaves the merged list in the pending member; earlier ends up holding the
    // moved-from remains, which the caller discards.
    later.swap(earlier);
}

}  // namespace

ItemFactory::~ItemFactory() = default;

ItemCache::ItemCache(ItemFactory& factory) : factory_(factory) {}

ItemCache::~ItemCache() = default;

void ItemCache::refresh() {
    Brindle::CqvAutoLock mapLock(mapSection_);
    Pending taken;
    bool listed = false;
    {
        // taken receives the pending lists by swap, leaving pending_ empty so notifications that
        // arrive during the apply start fresh lists; listed_ is read under the same lock as the
        // swap.
        Brindle::CqvAutoLock pendingLock(pendingSection_);
        std::swap(taken.added, pending_.added);
        std::swap(taken.changed, pending_.changed);
        std::swap(taken.removed, pending_.removed);
        listed = listed_;
    }
    try {
        applyChanges(taken, !listed);
    } catch (...) {
        // The names left in taken are exactly those not applied, so the same batch is retried
        // ahead of anything recorded meanwhile.
        putBack(taken);
        throw;
    }
}

// On an exception `taken` holds exactly the names not applied.
void ItemCache::applyChanges(Pending& taken, bool firstRefresh) {
    if (firstRefresh) {
        // Listing comes before marking the first refresh done: if listing throws, listed_ stays
        // false and the next refresh lists again.
        std::vector<std::string> all = factory_.listItemNames();
        markFirstRefreshDone();
        // The full list supersedes whatever was recorded before it.
        taken.removed.clear();
        taken.changed.clear();
        taken.added.swap(all);
    }

    // Removals go first, so a name both removed and added in one batch is built anew instead of
    // keeping its old item.
    for (const std::string& name : taken.removed) items_.erase(name);
    taken.removed.clear();

    auto next = taken.changed.begin();
    try {
        for (; next != taken.changed.end(); ++next) {
            // Only names already cached are invalidated; a changed name with no item is dropped.
            const auto found = items_.find(*next);
            if (found != items_.end()) found->second->get()->invalidate();
        }
    } catch (...) {
        // The name whose invalidation failed is tried again next time.
        taken.changed.erase(taken.changed.begin(), next);
        throw;
    }
    taken.changed.clear();

    if (taken.added.empty()) return;
    // Released as this returns: a new item that was not cached goes with it.
    const std::vector<ItemHolderPtr> created = factory_.createItems(taken.added);
    try {
        insertCreated(taken.added, created);
    } catch (...) {
        // Retrying a name that is cached now would only build a duplicate.
        const auto cached = [this](const std::string& name) { return items_.count(name) != 0; };
        taken.added.erase(std::remove_if(taken.added.begin(), taken.added.end(), cached), taken.added.end());
        throw;
    }
    taken.added.clear();
}

void ItemCache::insertCreated(const std::vector<std::string>& asked,
                              const std::vector<ItemHolderPtr>& created) {
    std::vector<std::string> sortedAsked;  // built only when an item is out of step with the names
    // created is expected to line up with asked index by index, and a null holder means nothing
    // was built for that slot. Only when a reported name differs from its slot's name is asked
    // sorted, once, to check whether the name was asked for at all. Example: asked {a, b} with
    // created reporting b, a: both differ by position but both are found, so nothing is logged and
    // each is cached under its reported name.
    for (std::size_t i = 0; i < created.size(); ++i) {
        const ItemHolderPtr& holder = created[i];
        if (!holder) continue;
        std::string name = holder->get()->getName();
        if (i >= asked.size() || asked[i] != name) {
            if (sortedAsked.empty()) {
                sortedAsked = asked;
                std::sort(sortedAsked.begin(), sortedAsked.end());
            }
            if (!std::binary_search(sortedAsked.begin(), sortedAsked.end(), name)) {
                static const qvsdbg_CallSite site = QVSDBG_CALL_SITE;
                qvsdbg_printMessage(kDebugLevel, &site,
                                    "New item reports the name \"%s\", which is none of the names it was "
                                    "created for; cached under the name it reports",
                                    name.c_str());
            }
        }
        // A name already cached keeps its item.
        items_.emplace(std::move(name), holder);
    }
}

// Each list is requeued on its own, so running out of memory drops only that list's unapplied
// names.
void ItemCache::putBack(Pending& unapplied) noexcept {
    Brindle::CqvAutoLock pendingLock(pendingSection_);
    requeue(unapplied.added, pending_.added);
    requeue(unapplied.changed, pending_.changed);
    requeue(unapplied.removed, pending_.removed);
}

void ItemCache::markFirstRefreshDone() {
    Brindle::CqvAutoLock pendingLock(pendingSection_);
    listed_ = true;
}

// Appends to whatever names already holds instead of replacing it.
void ItemCache::getItemNames(std::vector<std::string>& names) const {
    Brindle::CqvAutoLock lock(mapSection_);
    names.reserve(names.size() + items_.size());
    for (const auto& entry : items_) names.push_back(entry.first);
}

bool ItemCache::isEmpty() const {
    Brindle::CqvAutoLock lock(mapSection_);
    return items_.empty();
}

// A missing name throws ItemNotExistException instead of returning an empty holder.
ItemHolderPtr ItemCache::getItem(const std::string& name) const {
    Brindle::CqvAutoLock lock(mapSection_);
    const auto found = items_.find(name);
    if (found == items_.end()) throw ItemNotExistException(location(kLineItemNotExist));
    return found->second;
}

bool ItemCache::contains(const std::string& name) const {
    Brindle::CqvAutoLock lock(mapSection_);
    return items_.count(name) != 0;
}

// Copies the holders out, so callers can use the items after the lock is released.
std::vector<ItemHolderPtr> ItemCache::getItems() const {
    Brindle::CqvAutoLock lock(mapSection_);
    std::vector<ItemHolderPtr> items;
    items.reserve(items_.size());
    for (const auto& entry : items_) items.push_back(entry.second);
    return items;
}

void ItemCache::markItemsAdded(const std::vector<std::string>& names) {
    Brindle::CqvAutoLock lock(pendingSection_);
    append(pending_.added, names);
}

void ItemCache::markItemAdded(const std::string& name) {
    Brindle::CqvAutoLock lock(pendingSection_);
    pending_.added.push_back(name);
}

void ItemCache::markItemsChanged(const std::vector<std::string>& names) {
    Brindle::CqvAutoLock lock(pendingSection_);
    append(pending_.changed, names);
}

void ItemCache::markItemChanged(const std::string& name) {
    Brindle::CqvAutoLock lock(pendingSection_);
    pending_.changed.push_back(name);
}

void ItemCache::markItemsRemoved(const std::vector<std::string>& names) {
    Brindle::CqvAutoLock lock(pendingSection_);
    append(pending_.removed, names);
}

void ItemCache::markItemRemoved(const std::string& name) {
    Brindle::CqvAutoLock lock(pendingSection_);
    pending_.removed.push_back(name);
}

// The mark operations are virtual: a derived cache's overrides are called.
void ItemCache::notify(std::uint32_t kind, const std::string& name) {
    // Kinds other than the three handled and the reserved one are ignored.
    switch (kind) {
        case kNotifyItemsAdded:
            markItemAdded(name);
            break;
        case kNotifyItemsRemoved:
            markItemRemoved(name);
            break;
        case kNotifyItemsChanged:
            markItemChanged(name);
            break;
        case kReservedKind:
            throw UnexpectedException(location(kLineUnexpectedKindOne));
        default:
            break;
    }
}

void ItemCache::notify(std::uint32_t kind, const std::vector<std::string>& names) {
    switch (kind) {
        case kNotifyItemsAdded:
            markItemsAdded(names);
            break;
        case kNotifyItemsRemoved:
            markItemsRemoved(names);
            break;
        case kNotifyItemsChanged:
            markItemsChanged(names);
            break;
        case kReservedKind:
            throw UnexpectedException(location(kLineUnexpectedKindList));
        default:
            break;
    }
}

}  // namespace vudevicpp
