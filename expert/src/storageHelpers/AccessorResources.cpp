/*
 * Answers device lookups by identifier or alias from two sources: cache_, the DAQ storage cache,
 * and the items of the loaded FPGA-I/O expert. It also reacts to that expert's name-change
 * notifications. init tears down any earlier state, records the item cache and handler, and binds
 * the cache. start then registers the storage observer, rebuilds the cache, loads the FPGA-I/O
 * expert and attaches a notification manager that calls back into this object. When a baseband
 * module changes, every IF-module item is invalidated and the item cache and handler are told.
 * teardown undoes start and init and also runs on destruction.
 */
#include <orvelexpert/nUtils.h>
#include <orvelexpert/PropertyTags.h>
#include <orvelexpert/storageHelpers/AccessorResources.h>
#include <orvelexpert/storageHelpers/IFModuleItemInterface.h>

#include <qvcmn/guid.h>
#include <qverr/logException.h>
#include <qvsdbg/qvsdbg.h>
#include <vudeviaccessor/deviceinformation.h>
#include <vudevicpp/expertadapter.h>
#include <vudevicpp/guidtext.h>
#include <vudevicpp/hresultexception.h>

#include <algorithm>
#include <iterator>
#include <new>
#include <vector>

namespace OrvelVudEVIExpert {

namespace {

// Aliases are read with the tag shared with resource names.
constexpr std::uint32_t kTagAlias = kTagAliasOrResourceName;
// Product id of a baseband module; a change to one invalidates the IF modules.
constexpr std::uint32_t kBasebandProductId = 0x4E02;
constexpr std::int32_t kNotificationFailureLevel = QVSDBG_LEVEL_INFO;

void logNotificationFailure() noexcept {
    static const qvsdbg_CallSite site = QVSDBG_CALL_SITE;
    qverr::logCurrentException(kNotificationFailureLevel, site);
}

// Copies the GUID field by field into the common Guid type to format it as text.
std::string identifierText(const GUID& identifier) {
    qv::cmn::Guid guid;
    guid.Data1 = identifier.Data1;
    guid.Data2 = identifier.Data2;
    guid.Data3 = identifier.Data3;
    std::copy(std::begin(identifier.Data4), std::end(identifier.Data4), guid.Data4);
    qv::cmn::WideString text;
    return vudevicpp::toUtf8(guid.toString(text).c_str());
}

// The identifier of a text form; the all-zero identifier for any other text.
GUID parseIdentifier(const std::string& text) {
    GUID identifier{};
    qv::cmn::WideString wide;
    try {
        wide = vudevicpp::toWideString(text);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return GUID{};  // not UTF-8: no identifier either
    }
    (void)qvStringToGuid(wide.c_str(), &identifier);
    return identifier;
}

DeviceInfo fromRecord(const DAQDeviceRecord& record) {
    // The identifier text is the record's GUID formatted by identifierText.
    return DeviceInfo{record.alias, record.productId, record.present, identifierText(record.identifier)};
}

// The caller has already read the alias, so it is moved in instead of read from the bag again.
DeviceInfo fromBag(const vudevicpp::PropertyBagHandle& bag, std::string alias, const std::string& name) {
    DeviceInfo info;
    info.present = bag.getInt(kTagPresent) != 0;
    info.productId = bag.getUInt(kTagProductId);
    info.alias = std::move(alias);
    info.identifier = name;
    return info;
}

}  // namespace

AccessorResources::~AccessorResources() { teardown(); }

// noexcept; returns the cache's binding status code, which start does not check.
std::int32_t AccessorResources::init(vudevicpp::ItemCacheInterface& itemCache, vudevicpp::NotificationHandler& handler,
                                     std::uint32_t productId, const char* storageLibraryFile) noexcept {
    // Whatever an earlier init and start set up goes first.
    teardown();
    itemCache_ = &itemCache;
    handler_ = &handler;
    // The pointers are kept for invalidateIFModules, which sends notifications outside any call
    // from the host.
    return cache_.init(&itemCache, &handler, productId, storageLibraryFile);
}

void AccessorResources::start() {
    cache_.registerObserver();
    cache_.rebuild();

    const HRESULT loaded = VudEVIAccessor::loadExpert(loadedExpert_, kFpgaIoExpertName);
    // A failed HRESULT is thrown as a bare int.
    if (FAILED(loaded)) throw static_cast<int>(loaded);
    // With no expert loaded, queryInterface_ stays empty and every FPGA lookup answers nothing.
    if (!loadedExpert_) return;
    queryInterface_ = loadedExpert_.pointer();

    NotificationManager* const manager = NotificationManager::CreateInstance();
    // A manager from an earlier start is released before it is replaced.
    if (notificationManager_ != nullptr) notificationManager_->Release();
    notificationManager_ = manager;
    notificationManager_->attach(loadedExpert_.get(), this, this);
    const HRESULT registered = notificationManager_->registerSink();
    if (FAILED(registered)) throw static_cast<int>(registered);
}

void AccessorResources::teardown() noexcept {
    // The sink first: once it is gone the FPGA-I/O expert calls nothing here.
    if (notificationManager_ != nullptr) {
        NotificationManager* const manager = notificationManager_;
        manager->detach();
        notificationManager_ = nullptr;
        manager->Release();
    }
    // The interface is released before the expert is unloaded, and the cache is torn down last.
    queryInterface_.Release();
    loadedExpert_.unload();
    cache_.teardown();
}

vudevicpp::PropertyBagHandle AccessorResources::fpgaItemBag(const std::string& name) const {
    // With no expert, or no item of that name, an empty handle is returned.
    if (!queryInterface_) return vudevicpp::PropertyBagHandle();
    const CQVComPtr<IkzSysPropertyBag3> bag =
        VudEVIAccessor::getItemPropertyBag(queryInterface_.get(), vudevicpp::toWideString(name));
    if (!bag) return vudevicpp::PropertyBagHandle();
    return vudevicpp::PropertyBagHandle::fromForeignBag(bag.get());
}

std::optional<DeviceInfo> AccessorResources::fpgaItemByName(const std::string& name) const {
    const vudevicpp::PropertyBagHandle bag = fpgaItemBag(name);
    if (!bag) return std::nullopt;
    const std::int32_t present = bag.getInt(kTagPresent);
    const std::uint32_t productId = bag.getUInt(kTagProductId);
    // A nonzero present value means the item is present.
    DeviceInfo info{bag.getString(kTagAlias), productId, present != 0, name};
    return info;
}

std::optional<DeviceInfo> AccessorResources::fpgaItemByAlias(const std::string& alias) const {
    // Scans every item name of the expert and returns the first one whose alias matches exactly.
    if (!queryInterface_) return std::nullopt;
    VudEVIAccessor::ItemNameList names;
    VudEVIAccessor::getItemNames(queryInterface_.get(), names);
    for (const qv::cmn::WideString& wideName : names) {
        const std::string name = vudevicpp::toUtf8(wideName.c_str());
        const vudevicpp::PropertyBagHandle bag = fpgaItemBag(name);
        if (!bag) continue;
        std::string itemAlias = bag.getString(kTagAlias);
        if (itemAlias != alias) continue;
        return fromBag(bag, std::move(itemAlias), name);
    }
    return std::nullopt;
}

std::optional<DeviceInfo> AccessorResources::getDeviceInfoByUuid(const std::string& identifier) {
    // The storage cache is tried first with the text parsed as a GUID; otherwise the text is taken
    // as an FPGA item name.
    if (const std::optional<DAQDeviceRecord> record = cache_.findById(parseIdentifier(identifier))) {
        return fromRecord(*record);
    }
    return fpgaItemByName(identifier);
}

std::optional<DeviceInfo> AccessorResources::getDeviceInfoByAlias(const std::string& alias) {
    if (const std::optional<DAQDeviceRecord> record = cache_.findByAlias(alias)) {
        // When both sources know the alias, a default-constructed DeviceInfo is returned instead
        // of either record.
        if (fpgaItemByAlias(alias)) return DeviceInfo();
        return fromRecord(*record);
    }
    return fpgaItemByAlias(alias);
}

// noexcept; an error for one name is logged and the loop goes on. Running out of memory leaves the
// loop, is caught by the outer handler and logged, and then nothing is invalidated.
void AccessorResources::namesChanged(const VudEVIAccessor::ItemNameList& names) noexcept {
    try {
        bool basebandChanged = false;
        for (const qv::cmn::WideString& wideName : names) {
            try {
                // The expert may have been torn down while the notification was arriving.
                if (!queryInterface_) break;
                const CQVComPtr<IkzSysPropertyBag3> foreign =
                    VudEVIAccessor::getItemPropertyBag(queryInterface_.get(), wideName);
                // A null bag raises UnexpectedException here.
                const vudevicpp::PropertyBagHandle bag = vudevicpp::PropertyBagHandle::fromForeignBag(foreign.get());
                // An item without a product id cannot be a baseband module.
                if (bag->HasTag(kTagProductId) != S_OK) continue;
                if (bag.getUInt(kTagProductId) == kBasebandProductId) {
                    basebandChanged = true;
                    break;  // every IF module is told anyway
                }
            } catch (const vudevicpp::ItemNotExistException&) {
                // A module the FPGA-I/O expert no longer has may have been a
                // baseband module: the remaining names are still looked at.
                basebandChanged = true;
            } catch (const std::bad_alloc&) {
                throw;
            } catch (...) {
                logNotificationFailure();
            }
        }
        if (basebandChanged) invalidateIFModules();
    } catch (...) {
        logNotificationFailure();
    }
}

void AccessorResources::invalidateIFModules() {
    // Does nothing before init has stored the item cache and the handler.
    if (itemCache_ == nullptr || handler_ == nullptr) return;
    std::vector<std::string> names;
    for (const vudevicpp::ItemHolderPtr& holder : itemCache_->getItems()) {
        vudevicpp::Item* const item = holder->get();
        try {
            const vudevicpp::PropertyBagHandle bag = vudevicpp::PropertyBagHandle::attach(item->getPropertyBag());
            // Items whose bag is empty or whose product id is not an IF module are skipped.
            if (!bag || !nUtils::isIFModuleId(bag.getUInt(kTagProductId))) continue;
            iIFModuleItem* const ifModule = asIFModuleItem(item);
            if (ifModule == nullptr) continue;
            names.push_back(item->getName());
            // Only items that are really IF-module items are invalidated and listed.
            ifModule->invalidateAll();
        } catch (const std::bad_alloc&) {
            throw;
        } catch (...) {
            // One item without a readable product id keeps no other from
            // being told.
            logNotificationFailure();
        }
    }
    // Both listeners are notified even when no IF module was found and the list is empty.
    itemCache_->notify(vudevicpp::kNotifyItemsChanged, names);
    handler_->notify(vudevicpp::kNotifyItemsChanged, names);
}

}  // namespace OrvelVudEVIExpert
