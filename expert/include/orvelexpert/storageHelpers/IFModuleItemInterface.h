// What the storage-library observer and the accessor resources need of an
// IF-module item beside vudevicpp::Item: the IF-module item class derives
// from both, and they find it among the item cache's items by a cross-cast.
#ifndef ORVELEXPERT_STORAGEHELPERS_IFMODULEITEMINTERFACE_H
#define ORVELEXPERT_STORAGEHELPERS_IFMODULEITEMINTERFACE_H

namespace vudevicpp {
class Item;
}

namespace OrvelVudEVIExpert {

class iIFModuleItem {
  public:
    // Marks the whole item stale (both fresh flags cleared), so that its
    // next refresh also re-reads the association candidates. Thread-safe.
    virtual void invalidateAll() = 0;

  protected:
    iIFModuleItem() = default;
    iIFModuleItem(const iIFModuleItem&) = default;
    iIFModuleItem& operator=(const iIFModuleItem&) = default;
    ~iIFModuleItem() = default;
};

// The item as an IF-module item, or null for any other item.
iIFModuleItem* asIFModuleItem(vudevicpp::Item* item) noexcept;

}  // namespace OrvelVudEVIExpert

#endif  // ORVELEXPERT_STORAGEHELPERS_IFMODULEITEMINTERFACE_H
