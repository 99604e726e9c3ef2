/*
 * Builds the host items for the accessories behind IF modules: radio heads (t836XItem) and RF
 * switches (t9047Item). Both share OrvelAccessoryItem, which keeps its own property bag under
 * itemMutex_ and passes most host operations on to its OrvelItemAccessory member. refresh writes
 * the record's fixed facts into the bag the first time it runs. The radio head also picks the
 * calibration references for its port before filling port properties. The firmware operations
 * throw not-implemented errors carrying a FirmwareUpdate location. The static helpers recognise a
 * creation request by its model and add simulated entries.
 */
#include <orvelexpert/AccessoryItems.h>
#include <orvelexpert/PropertyTags.h>

#include <orvelexpert/FirmwareUpdate.h>
#include <orvelexpert/RFFwUpdateRuntimeFeatureToggles.h>
#include <orvelexpert/SimAccessoryConfiguration.h>
#include <orvelexpert/SimulatedAccessories.h>
#include <orvelexpert/nUtils.h>

#include <qvapal/status.h>
#include <vudevicpp/propertybag.h>

namespace FirmwareUpdate {

// Every firmware error raised here carries this same source path and component name; only the
// number passed in differs between operations.
vudevicpp::ErrorLocation location(int line) noexcept {
    return {"source/shared/VudEviUtilities/FirmwareUpdate/FirmwareUpdate", line, qvapal::kComponentName};
}

}  // namespace FirmwareUpdate

namespace OrvelVudEVIExpert {

namespace {


bool bagModelIs(IkzSysPropertyBag4* bag, bool (*isModel)(const std::string&)) {
    // A bag without a model tag never matches, and its model is then not read at all.
    if (bag->HasTag(kTagModel) != S_OK) return false;
    return isModel(vudevicpp::PropertyBagHandle(bag).getString(kTagModel));
}

}  // namespace

// ---- shared part ----------------------------------------------------------------

OrvelAccessoryItem::OrvelAccessoryItem(const std::string& name, const AccessoryRecord& record,
                                       qvjsonconfig::SynchronizedConfiguration& configuration, const char* model,
                                       bool head)
    : itemName_(name),
      resourceName_(record.descriptor),
      productId_(static_cast<std::uint32_t>(record.productId)),
      port_(static_cast<std::int32_t>(record.port)),
      serialNumber_(record.serialNumber),
      parentItemName_(record.parentName),
      modelName_(model),
      head_(head),
      accessory_(name, record.descriptor, record.parentName, record.parentProductId, record.interfacePath,
                 configuration),
      bag_(newPropertyBag()) {}

OrvelAccessoryItem::~OrvelAccessoryItem() = default;

// The mode depends only on the tag, through the shared static rule, so it is the same for every
// accessory item.
std::int32_t OrvelAccessoryItem::getAttributeUpdateMode(std::uint32_t tag) {
    return OrvelItemAccessory::getAttributeUpdateMode(tag);
}

void OrvelAccessoryItem::invalidate() {
    std::lock_guard<std::mutex> lock(itemMutex_);
    accessory_.invalidate();
}

// Once filled_ is set, later refreshes return at once. invalidate only forwards to the accessory
// and leaves filled_ set, so these properties are written at most once per object.
void OrvelAccessoryItem::refresh() {
    std::lock_guard<std::mutex> lock(itemMutex_);
    if (filled_.load()) return;
    bag_.setString(kTagModel, modelName_);
    bag_.setUInt(0x1005000, productId_);
    // A simulated accessory shows its slot number here; a present one shows the port from its
    // record.
    bag_.setInt(0x100B000, accessory_.isSimulated() ? accessory_.getSlotNumber() : port_);
    accessory_.setBaseProperties(bag_);
    // Only a radio head gets these two entries, with the fixed value 13 and its own item name.
    if (head_) {
        bag_.setUInt(0x1026000, 13);
        bag_.setString(0x1027000, itemName_);
    }
    bag_.setString(0x1007000, serialNumber_);
    bag_.setBool(0x1010000, head_);
    filled_.store(true);
}

bool OrvelAccessoryItem::fillPropertyBag(const std::vector<std::uint32_t>& tags) {
    return accessory_.fillPropertyBag(tags, bag_);
}

IkzSysPropertyBag4* OrvelAccessoryItem::getPropertyBag() {
    std::lock_guard<std::mutex> lock(itemMutex_);
    // Hands out the clone taken under the item mutex, with a reference added for the caller to
    // release.
    return bag_.clone().addRef();
}

std::string OrvelAccessoryItem::getName() { return accessory_.getName(); }

void OrvelAccessoryItem::setLocale(std::int32_t localeId) { accessory_.setLocale(localeId); }

// None of the host's arguments are passed on, and newItemName is left as the caller gave it.
void OrvelAccessoryItem::rename(const std::string&, std::uint32_t, std::string&) { accessory_.rename(); }

void OrvelAccessoryItem::validateChanges(IkzSysPropertyBag4* changes, const std::vector<std::uint32_t>& changedTags,
                                         std::set<std::uint32_t>& acceptedTags, std::string&) {
    accessory_.validateChanges(changes, changedTags, acceptedTags);
}

void OrvelAccessoryItem::applyChanges(IkzSysPropertyBag4* changes, const std::vector<std::uint32_t>& changedTags,
                                      bool&, std::string&) {
    // result and message are not set here, so they stay as the caller passed them.
    accessory_.applyChanges(changes, changedTags);
}

void OrvelAccessoryItem::reset(std::int32_t, bool&, std::string&) { accessory_.reset(); }

void OrvelAccessoryItem::selfTest(std::int32_t mode, std::string&) { accessory_.selfTest(mode); }

void OrvelAccessoryItem::selfCalibrate(std::string&) { accessory_.selfCalibrate(); }

std::string OrvelAccessoryItem::firmwareOp8(bool, std::int32_t, const std::string&, std::uint32_t,
                                            IkzSysBinaryImage*) {
    {
        std::lock_guard<std::mutex> lock(itemMutex_);
        // The revision is written into the bag under the lock, and the lock is released before the
        // not-implemented error is thrown.
        accessory_.updateFirmwareRevision(bag_);
    }
    throw vudevicpp::NotImplException(FirmwareUpdate::location(100));
}

void OrvelAccessoryItem::updateFirmwareFromImage(const std::string&, bool, const std::string&, IkzSysBinaryImage*,
                                                 bool&) {
    vudevicpp::PropertyBagHandle copy;
    {
        std::lock_guard<std::mutex> lock(itemMutex_);
        copy = bag_.clone();
    }
    rffwupdate::RFFwUpdateRuntimeFeatureToggles toggles;
    FirmwareUpdate::RFFwUpdateProxyStub stub;
    throw vudevicpp::NotImplException(FirmwareUpdate::location(106));
}

void OrvelAccessoryItem::firmwareOp5(const std::string&, bool, const std::string&, bool&) {
    throw vudevicpp::NotImplException(FirmwareUpdate::location(118));
}

void OrvelAccessoryItem::firmwareOp6(const std::string&) {
    throw vudevicpp::NotImplException(FirmwareUpdate::location(124));
}

void OrvelAccessoryItem::getFirmwareStatus(std::int32_t&, std::int32_t&, std::string&) {
    throw vudevicpp::NotImplException(FirmwareUpdate::location(112));
}

void OrvelAccessoryItem::deleteItem(std::int32_t mode, bool& dependentsDeleted, std::string&) {
    // The entry lives in the file of this item's configuration, whatever
    // product its identifier names.
    accessory_.deleteItem(head_ ? kSimulatedHeadModel : kSimulatedSwitchModel, dependentModel(), mode,
                          dependentsDeleted);
}

void OrvelAccessoryItem::validateNewItem(IkzSysPropertyBag4* request,
                                         const qvjsonconfig::SynchronizedConfigurationInterface& parentConfiguration,
                                         std::set<std::uint32_t>& accepted) {
    OrvelItemAccessory::validateNewAccessory(request, parentConfiguration, accepted);
}

void OrvelAccessoryItem::getExportableTags(std::set<std::uint32_t>&) { accessory_.getExportableTags(); }

// ---- radio head -----------------------------------------------------------------

t836XItem::t836XItem(const std::string& name, const AccessoryRecord& record,
                     qvjsonconfig::SynchronizedConfiguration& headConfiguration, std::int32_t attachedSwitches)
    : OrvelAccessoryItem(name, record, headConfiguration,
                         nUtils::modelNameFromProductId(static_cast<std::uint32_t>(record.productId)), true),
      attachedSwitches_(attachedSwitches) {}

// A head-module product id (0x4E09 or 0x4E0A) takes precedence over a switched setup, which means
// 2 attached switches or variant 2. Example: port 1 on a switched non-head product gives in 80,
// out 40; port 0 on 0x4E0A gives in 185, out 181.
void t836XItem::portReferences(std::int32_t port, std::uint32_t productId, std::int32_t attachedSwitches,
                               std::int32_t variant, CalibrationInfoAccessorV2::DataRef& rfIn,
                               CalibrationInfoAccessorV2::DataRef& rfOut) noexcept {
    const bool headModule = productId == 0x4E09 || productId == 0x4E0A;
    const bool switched = attachedSwitches == 2 || variant == 2;
    std::uint8_t in = 0;
    std::uint8_t out = 0;
    if (port != 0) {
        in = headModule ? 184 : switched ? 80 : 243;
        out = headModule ? 180 : switched ? 40 : 241;
    } else {
        in = headModule ? 185 : switched ? 60 : 242;
        out = headModule ? 181 : switched ? 20 : 240;
    }
    rfIn = makeDataRef(0x600A0, 257, in);
    rfOut = makeDataRef(0x500A0, 257, out);
}

bool t836XItem::fillPropertyBag(const std::vector<std::uint32_t>& tags) {
    // The variant is whatever the bag currently holds under this tag; it feeds the switched test
    // in portReferences.
    const std::int32_t variant = bag_.getInt(0x12020000);
    CalibrationInfoAccessorV2::DataRef rfIn = 0;
    CalibrationInfoAccessorV2::DataRef rfOut = 0;
    portReferences(port_, productId_, attachedSwitches_, variant, rfIn, rfOut);
    bool changed = accessory_.fillPropertyBag(tags, bag_);
    // The port fill comes before || changed so that it runs even when the first fill already
    // reported a change.
    changed = accessory_.fillPortProperties(tags, bag_, rfIn, rfOut) || changed;
    return changed;
}

const char* t836XItem::dependentModel() const noexcept {
    // A head with product id kHeadWithoutSwitchesId has no dependent switches to delete along with
    // it.
    return productId_ == kHeadWithoutSwitchesId ? nullptr : kSimulatedSwitchModel;
}

bool t836XItem::isRadioHeadPropertyBag(IkzSysPropertyBag4* bag) {
    return bagModelIs(bag, &isSimulatedRadioHeadModel);
}

std::string t836XItem::createSimulated(qvjsonconfig::SynchronizedConfiguration& observer, IkzSysPropertyBag4* request,
                                       const qvjsonconfig::SynchronizedConfigurationInterface& naming,
                                       std::string& alias) {
    return OrvelItemAccessory::createSimulated(kSimulatedHeadModel, observer, request, naming, alias);
}

// ---- RF switch ------------------------------------------------------------------

t9047Item::t9047Item(const std::string& name, const AccessoryRecord& record,
                     qvjsonconfig::SynchronizedConfiguration& switchConfiguration)
    : OrvelAccessoryItem(name, record, switchConfiguration, kSimulatedSwitchModel, false) {}

bool t9047Item::isRFSwitchPropertyBag(IkzSysPropertyBag4* bag) { return bagModelIs(bag, &isSimulatedRfSwitchModel); }

std::string t9047Item::createSimulated(qvjsonconfig::SynchronizedConfiguration& observer, IkzSysPropertyBag4* request,
                                       const qvjsonconfig::SynchronizedConfigurationInterface& naming,
                                       std::string& alias) {
    return OrvelItemAccessory::createSimulated(kSimulatedSwitchModel, observer, request, naming, alias);
}

}  // namespace OrvelVudEVIExpert
