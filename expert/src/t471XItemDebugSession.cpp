// The debug-session settings of the IF-module item, kept per item name in the
// debug-session store (a file of its own, locked while a store is open). An
// item that has no entry gets the default one at refresh. Each function
// closes the store before it returns (the lock order: t471XItem.h).
#include "t471XItemInternal.h"

#include <qvjsonconfig/afaWrappers/LockableFile.h>

#include <jyvudevicommon/debugConfigStorage/DebugConfiguration.h>

namespace OrvelVudEVIExpert {

using namespace t471XItemDetail;

namespace {

// A debug-session store over the item's file, locked while it lives.
struct DebugStore {
    explicit DebugStore(const std::string& path) : file(path.c_str(), true), store(file, factory) {}
    LockableFile file;
    nQVJYVudEVICommon100::DebugDeviceEntryFactory factory;
    nQVJYVudEVICommon100::DebugConfiguration store;
};

}  // namespace

void t471XItem::setDebugProperties() {
    DebugStore debug(debugConfigurationPath_);
    nQVJYVudEVICommon100::DebugDeviceSettings settings;
    settings.hasDebugSessionConfiguration = 1;
    settings.debugSessionConfiguration = 1;
    settings.serverIsOutOfProcess = false;
    const auto entry = debug.store.getDevice(bag_.getString(kTagName), settings, false);
    debug.store.save();
    bag_.setBool(kTagDebugValid, true);
    bag_.setUInt(kTagDebugConfiguration, static_cast<std::uint32_t>(entry->getDebugSessionConfiguration().value_or(0)));
    bag_.setBool(kTagDebugOutOfProcess, entry->getServerIsOutOfProcess());
}

bool t471XItem::writeDebugSettings(const vudevicpp::PropertyBagHandle& bag) {
    nQVJYVudEVICommon100::DebugDeviceSettings settings;
    settings.hasDebugSessionConfiguration = bag.getBool(kTagDebugValid) ? 1 : 0;
    settings.debugSessionConfiguration = bag.getUInt(kTagDebugConfiguration);
    settings.serverIsOutOfProcess = bag.getBool(kTagDebugOutOfProcess);
    DebugStore debug(debugConfigurationPath_);
    debug.store.getDevice(bag.getString(kTagName), settings, true);
    return debug.store.save();
}

void t471XItem::removeDebugSettings() {
    DebugStore debug(debugConfigurationPath_);
    debug.store.removeDevice(name_);
    debug.store.save();
}

}  // namespace OrvelVudEVIExpert
