/*
 * Cross-casts a generic item to the IF-module interface, giving null when the item does not
 * implement it.
 */
#include <orvelexpert/storageHelpers/IFModuleItemInterface.h>

#include <vudevicpp/item.h>

namespace OrvelVudEVIExpert {

iIFModuleItem* asIFModuleItem(vudevicpp::Item* item) noexcept { return dynamic_cast<iIFModuleItem*>(item); }

}  // namespace OrvelVudEVIExpert
