#include <orvelexpert/t471XItem.h>
#include <orvelexpert/PropertyTags.h>

#include <orvelexpert/ConfigurationSources.h>
#include <orvelexpert/FirmwareUpdate.h>
#include <orvelexpert/RFFwUpdateRuntimeFeatureToggles.h>
#include <orvelexpert/SimAccessoryConfiguration.h>
#include <orvelexpert/SimulatedAccessories.h>
#include <orvelexpert/nUtils.h>
#include <orvelexpert/simZARPPluginClient.h>
#include <orvelexpert/storageHelpers/AccessorResources.h>

#include <jyvudevicommon/debugConfigStorage/DebugConfiguration.h>
#include <qvapal/deviceInterface.h>
#include <qvapal/status.h>
#include <qvcmn/guid.h>
#include <qvcmn/unicode.h>
#include <qverr/exception.h>
#include <qvjsonconfig/AliasFactory.h>
#include <qvjsonconfig/SimplePolicy.h>
#include <qvjsonconfig/SimpleRenamer.h>
#include <qvjsonlh/CppJson.h>
#include <qvjsonlh/cJSONUtils.h>
#include <qvxlator/statusDescription.h>
#include <qvsdbg/qvsdbg.h>
#include <rocout/RoCoSession.h>
#include <selfcalhal/SelfCalHALProxy.h>
#include <vudeviaccessor/deviceinformation.h>
#include <vudevicpp/guidtext.h>
#include <vudevicpp/hresultexception.h>
#include <vudevicpp/notificationhandler.h>
#include <vudevicpp/propertybag.h>
#include <vudevicpp/task.h>
#include <vudevicpp/taskqueue.h>

#include <cjson/cJSON.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <iterator>
#include <regex>
#include <utility>

namespace OrvelVudEVIExpert {

const char* const kReferenceClockNames[8] = {"<Not Specified>", "OnboardClock", "RefIn", "RefIn2",
                                             "PXI_Clk",         "PXI_ClkMaster", "ClkIn", "None"};

namespace {

constexpr char kUnit[] = "source/qvOrvelVudEVIExpert/t471XItem";
constexpr vudevicpp::ErrorLocation at(std::int32_t line) { return {kUnit, line, qvapal::kComponentName}; }

constexpr char kNotSpecifiedText[] = "<Not Specified>";
constexpr char kDriverType[] = "drover_qv4711k";

constexpr std::uint32_t kLOProductId = 0x4E01;
constexpr std::uint32_t kBasebandProductId = 0x4E02;
constexpr std::uint32_t kNoLOProductId = 0x4E04;

// The short names this item uses; the meaning of the last three depends on the item.
constexpr std::uint32_t kTagName = kTagItemName;
constexpr std::uint32_t kTagAlias = kTagAliasOrResourceName;
constexpr std::uint32_t kTagChassis = kTagParentOrChassis;
constexpr std::uint32_t kTagSlot = kTagSlotOrPort;

constexpr std::uint32_t kSlowTags[] = {kTagTemperature,     kTagSignalPath,          kTagDigest,
                                       kTagLastCalibration, kTagCalibrationDue,      kTagCalibrationInterval,
                                       kTagPortTime,        kTagPortValue,           kTagPortNames};

constexpr std::uint32_t kCalibrationPartition = CalInfoAccessor::kCalibrationInfoPartitionId;
constexpr std::int32_t kFlash = CalInfoAccessor::kFlashLocation;
constexpr std::int32_t kFileLocation = 1;
constexpr CalInfoAccessor::CalibrationInfoAccessorV2::DataRef kIfInPort = 0x00E10101000600A0;
constexpr CalInfoAccessor::CalibrationInfoAccessorV2::DataRef kIfOutPort = 0x00CD0101000500A0;
constexpr std::uint32_t kSelfCalibrationContext = 24;

std::string utf8OfWide(const qv::cmn::WideString& wide) {
    std::string text(qv::cmn::utf8LengthOfWide(wide.c_str()), '\0');
    qv::cmn::wideToUtf8(wide.c_str(), wide.c_str() + wide.size(), &text[0], &text[0] + text.size());
    return text;
}

GUID guidOfText(const std::string& text) {
    std::wstring wide(text.size() + 1, L'\0');
    const std::size_t length = qv::cmn::utf8ToWide(text.data(), text.data() + text.size(), &wide[0],
                                                    &wide[0] + wide.size());
    wide.resize(length);
    GUID guid{};
    qvStringToGuid(wide.c_str(), &guid);
    return guid;
}

const cJSON* stored(const qvjsonconfig::DeviceEntry& entry) {
    return entry.attributes(qvjsonconfig::kStoredAttributes);
}
const cJSON* runtime(const qvjsonconfig::DeviceEntry& entry) {
    return entry.attributes(qvjsonconfig::kRuntimeAttributes);
}

bool acceptsProductId(const char* attribute, bool loSupported, std::uint32_t productId) {
    if (std::strcmp(attribute, "associated_lo") == 0) return loSupported && productId == kLOProductId;
    if (std::strcmp(attribute, "associated_baseband") == 0) return productId == kBasebandProductId;
    return false;
}

// Editing over the configuration sources.
class SourcesEdit final : public MainConfigurationEdit {
  public:
    explicit SourcesEdit(qvjsonconfig::UpdateableInterface* observer)
        : configuration_(sources_.file(), sources_.iteratorFactory(), sources_.attributeProvider(), observer) {}
    qvjsonconfig::Configuration& configuration() override { return configuration_; }
    qvjsonconfig::AttributeProviderInterface& attributeProvider() override { return sources_.attributeProvider(); }

  private:
    ConfigurationSources sources_;
    qvjsonconfig::Configuration configuration_;
};

// A debug-session store over the item's file, locked while it lives.
struct DebugStore {
    explicit DebugStore(const std::string& path) : file(path.c_str(), true), store(file, factory) {}
    LockableFile file;
    nQVJYVudEVICommon100::DebugDeviceEntryFactory factory;
    nQVJYVudEVICommon100::DebugConfiguration store;
};

}  // namespace

std::unique_ptr<MainConfigurationEdit> openMainConfigurationForEditing(qvjsonconfig::UpdateableInterface* observer) {
    return std::make_unique<SourcesEdit>(observer);
}

std::string formatAssociationText(const std::string& name, bool present, std::uint32_t productId) {
    const char* model = productId == kLOProductId         ? "QV PXIe-6415"
                        : productId == kBasebandProductId ? "QV PXIe-6230"
                                                          : "Unsupported Model";
    return std::string(present ? "" : "Not Present: ") + model + ": \"" + name + "\"";
}

std::string extractQuotedName(const std::string& text) {
    const std::size_t first = text.find('"');
    if (first == std::string::npos) return text;
    const std::size_t last = text.rfind('"');
    if (last == first) return text.substr(first + 1);
    return text.substr(first + 1, last - first - 1);
}

std::string joinWithCommas(const std::vector<std::string>& list) {
    std::string joined;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i != 0) joined += ',';
        joined += list[i];
    }
    return joined;
}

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

std::string deviceTokenOfItemName(const std::string& itemName) {
    std::string token = itemName;
    if (token.compare(0, 4, "PCI:") == 0 || token.compare(0, 4, "USB:") == 0) {
        const std::size_t dash = token.find('-');
        if (dash != std::string::npos) token[dash] = '/';
    }
    return token;
}

// ---- accessory tracking ---------------------------------------------------------

// What the head callback and the queued tasks reach: counted, so that it
// outlives every task that refers to it, and told by the item's destructor
// that the item is gone.
class t471XItem::AccessoryTracker : public std::enable_shared_from_this<AccessoryTracker> {
  public:
    AccessoryTracker(std::string name, std::uint32_t productId, ExpertServices* services, void* library,
                     std::string interfacePath, std::string description, std::vector<std::string> accessories)
        : name_(std::move(name)),
          productId_(productId),
          services_(services),
          headTable_(library),
          interfacePath_(std::move(interfacePath)),
          description_(std::move(description)),
          accessories_(std::move(accessories)) {}

    ~AccessoryTracker() { closeSession(); }

    std::string interfacePath() const {
        std::lock_guard<std::mutex> lock(infoMutex_);
        return interfacePath_;
    }
    void setInterfacePath(const std::string& path) {
        std::lock_guard<std::mutex> lock(infoMutex_);
        interfacePath_ = path;
    }
    std::string description() const {
        std::lock_guard<std::mutex> lock(infoMutex_);
        return description_;
    }
    std::vector<std::string> accessories() const {
        std::lock_guard<std::mutex> lock(listMutex_);
        return accessories_;
    }
    bool hasSession() const {
        std::lock_guard<std::mutex> lock(headMutex_);
        return static_cast<bool>(head_);
    }

    void openHeadNotificationSession() {
        std::lock_guard<std::mutex> lock(headMutex_);
        openLocked();
    }

    void ensureHeadNotificationSession() {
        {
            std::lock_guard<std::mutex> lock(headMutex_);
            if (head_) return;
            openLocked();
        }
        addOrRemoveAccessoryNotification();
    }

    // Called by the hardware library on its own thread: only queues.
    static void headNotificationCallback(void* context, std::int32_t code, std::uint8_t kind) noexcept {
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

    void addOrRemoveAccessoryNotification() { enqueue(&AccessoryTracker::updateAccessoryList); }
    void closeAccessoryNotification() { enqueue(&AccessoryTracker::closeHeadSession); }

    void updateAccessoryList() {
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

    void closeHeadSession() {
        closeSession();
        std::lock_guard<std::mutex> lock(listMutex_);
        if (!alive_.load() || services_ == nullptr) return;
        if (services_->cache != nullptr) services_->cache->markItemsRemoved(accessories_);
        if (services_->asyncHandler != nullptr) {
            services_->asyncHandler->notify(vudevicpp::kNotifyItemsRemoved, accessories_);
        }
        accessories_.clear();
    }

    // The item is going: no callback after this returns, and no task still
    // queued does anything.
    void shutdown() noexcept {
        alive_.store(false);
        closeSession();
        // Waits for a task body that began before the flag was cleared.
        std::lock_guard<std::mutex> lock(listMutex_);
    }

  private:
    template <class Body>
    struct TaskBody {
        std::shared_ptr<AccessoryTracker> tracker;
        Body body;
        void operator()() const { ((*tracker).*body)(); }
    };

    void enqueue(void (AccessoryTracker::*body)()) {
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

    void openLocked() {
        const std::string path = interfacePath();
        if (head_ || path.empty()) return;
        try {
            head_ = std::make_unique<orvhead::orvHeadProxy>(headTable_.table, path.c_str(), "");
            head_->registerNotificationCallback(&AccessoryTracker::headNotificationCallback, this);
        } catch (...) {
            // The session stays absent, or open without a callback.
        }
    }

    void closeSession() noexcept {
        std::unique_ptr<orvhead::orvHeadProxy> session;
        {
            std::lock_guard<std::mutex> lock(headMutex_);
            session.swap(head_);
        }
        // Closing waits for a callback in progress; none runs afterwards.
        session.reset();
    }

    const std::string name_;
    const std::uint32_t productId_;
    ExpertServices* const services_;
    haldynlib::LibBinding<orvheaddynlib::orvHead> headTable_;
    std::atomic<bool> alive_{true};

    mutable std::mutex infoMutex_;  // leaf
    std::string interfacePath_;
    std::string description_;

    mutable std::mutex headMutex_;
    std::unique_ptr<orvhead::orvHeadProxy> head_;

    mutable std::mutex listMutex_;
    std::vector<std::string> accessories_;
};

// ---- construction -----------------------------------------------------------------

struct t471XItem::DataSessions {
    std::unique_ptr<devicehal::DeviceHALProxy> device;
    std::unique_ptr<dataaccesshal::DataAccessHALProxy> dataAccess;  // closed first
};

namespace {

AccessoryMap ownAccessories(const IFModuleItemArguments& arguments) {
    AccessoryMap own;
    if (arguments.accessories == nullptr) return own;
    for (const auto& accessory : *arguments.accessories) {
        if (accessory.second.ifModuleName == arguments.name) own.insert(accessory);
    }
    return own;
}

std::vector<std::string> keysOf(const AccessoryMap& accessories) {
    std::vector<std::string> keys;
    for (const auto& accessory : accessories) keys.push_back(accessory.first);
    return keys;
}

// The driver's rate index of one bus property; -1 when it has none.
std::int32_t readRate(const qvapal::tDeviceInterfaceIterator& iterator, const char* name) {
    try {
        return nUtils::pcieRateIndex(nUtils::readBusPropertyU32(iterator, name));
    } catch (const std::exception&) {
        return -1;
    }
}

}  // namespace

t471XItem::t471XItem(const IFModuleItemArguments& arguments, MainConfigurationOpener openEditing)
    : name_(arguments.name),
      token_(arguments.token.empty() ? deviceTokenOfItemName(arguments.name) : arguments.token),
      productId_(arguments.subsystemId),
      debugConfigurationPath_(arguments.debugConfigurationPath),
      openEditing_(std::move(openEditing)),
      mainConfiguration_(*arguments.mainConfiguration),
      accessorResources_(arguments.accessorResources),
      loSupported_(arguments.subsystemId != kNoLOProductId),
      platform_(arguments.library),
      selfCalibration_(arguments.library),
      dataAccess_(arguments.library),
      device_(arguments.library),
      bag_(newPropertyBag()),
      present_(arguments.present) {
    const AccessoryMap own = ownAccessories(arguments);
    {
        const auto data = mainConfiguration_.snapshot();
        const qvjsonconfig::DeviceEntry& entry = data->getEntry(token_);
        simulated_ = qvjsonconfig::getEntryBool(entry, "simulated", qvjsonconfig::kStoredAttributes);
        matchingToken_ = qvjsonconfig::getEntryString(entry, "device_matching_token", qvjsonconfig::kRuntimeAttributes);
    }
    const std::string description = describeIFModule(arguments.interfacePath, name_, productId_, own);
    calibrationV2_ = std::make_unique<CalInfoAccessor::CalibrationInfoAccessorV2>(device_, dataAccess_, description,
                                                                                 arguments.interfacePath);
    if (!arguments.interfacePath.empty() && !matchingToken_.empty()) {
        qvapal::tDeviceInterfaceIterator interfaces;
        qvapal::tStatus status;
        interfaces.findForDevice(qvapal::tInterfaceType(kDriverType), qvapal::tDeviceName(matchingToken_.c_str()),
                                 status);
        if (status.code >= 0 && !interfaces.atEnd()) {
            maxPcieRate_ = readRate(interfaces, "pcieMaxTransferRate");
            currentPcieRate_ = readRate(interfaces, "pcieTransferRate");
        }
    }
    tracker_ = std::make_shared<AccessoryTracker>(name_, productId_, arguments.services, arguments.library,
                                                  arguments.interfacePath, description, keysOf(own));
    tracker_->openHeadNotificationSession();
    if (simulated_) {
        variant_ = 2;
    } else {
        try {
            variant_ = static_cast<std::int32_t>(openPlatformSession()->getModulePartNumber("", 1));
        } catch (const std::exception&) {
            variant_ = -1;
        }
    }
}

t471XItem::~t471XItem() { tracker_->shutdown(); }

std::string t471XItem::interfacePath() const { return tracker_->interfacePath(); }
std::string t471XItem::deviceDescription() const { return tracker_->description(); }
std::vector<std::string> t471XItem::accessoryNames() const { return tracker_->accessories(); }
bool t471XItem::hasHeadSession() const { return tracker_->hasSession(); }

std::unique_ptr<rfplat::RFPlatProxy> t471XItem::openPlatformSession() const {
    return newRFPlatProxy(platform_, interfacePath().c_str(), "");
}

std::unique_ptr<t471XItem::DataSessions> t471XItem::openDataSessions() const {
    auto sessions = std::make_unique<DataSessions>();
    sessions->device = newDeviceHALProxy(device_, deviceDescription().c_str(), "none");
    sessions->dataAccess = newDataAccessHALProxy(dataAccess_, *sessions->device, interfacePath().c_str());
    return sessions;
}

// ---- identity and refresh -------------------------------------------------------------

std::int32_t t471XItem::getAttributeUpdateMode(std::uint32_t tag) {
    for (std::uint32_t slow : kSlowTags) {
        if (slow == tag) return vudevicpp::kAttributeUpdateSlow;
    }
    return vudevicpp::kAttributeUpdateOnRefresh;
}

void t471XItem::invalidate() {
    std::lock_guard<std::mutex> lock(itemMutex_);
    fresh_.store(false);
}

void t471XItem::invalidateAll() {
    std::lock_guard<std::mutex> lock(candidateMutex_);
    fresh_.store(false);
    candidatesFresh_.store(false);
}

IkzSysPropertyBag4* t471XItem::getPropertyBag() {
    std::lock_guard<std::mutex> lock(itemMutex_);
    return bag_.clone().addRef();
}

void t471XItem::refresh() {
    std::lock_guard<std::mutex> lock(itemMutex_);
    if (fresh_.load()) return;
    const vudevicpp::PropertyBagHandle& bag = bag_;
    const auto data = mainConfiguration_.snapshot();
    const qvjsonconfig::DeviceEntry& entry = data->getEntry(token_);
    const bool present = qvjsonconfig::getEntryBool(entry, "is_present", qvjsonconfig::kRuntimeAttributes);
    const std::string path = qvjsonconfig::getEntryString(entry, "interface_path", qvjsonconfig::kRuntimeAttributes);
    tracker_->setInterfacePath(path);

    bag.setInt(kTagPresent, present ? 1 : 0);
    bag.setString(0x16002000, present ? "libqv4711hal.so" : "");
    bag.setString(0x16003000, present ? path : std::string());
    bag.setString(0x1070000, present ? path : std::string());
    if (present && !present_) tracker_->ensureHeadNotificationSession();
    present_ = present;

    bag.setString(kTagName, name_);
    bag.setUInt(kTagProductId, productId_);
    bag.setInt(0x12020000, variant_);
    writeSharedIdentity(bag);
    bag.setUInt(0x1002000, 1);
    bag.setBool(0x1054000, true);
    bag.setUInt(0x107A000, 0);
    bag.setInt(0x1048000, 2);
    bag.setInt(0x1079000, currentPcieRate_);
    bag.setInt(0x1078000, maxPcieRate_);
    bag.setUInt(0x1026000, 13);
    bag.setString(0x1027000, name_);
    bag.setBool(0x1020000, true);
    bag.setBool(0x1010000, true);
    bag.setBool(0x1014000, true);
    bag.setBool(0x106B000, true);
    bag.setUInt(0x1085000, 1);
    bag.setUInt(0x1086000, 3);

    const cJSON* storedAttributes = stored(entry);
    const cJSON* runtimeAttributes = runtime(entry);
    bag.setString(kTagAlias, qvjsonlh::getString(qvjsonlh::getMember(storedAttributes, "alias")));
    bag.setBool(kTagSimulated, qvjsonlh::getBool(qvjsonlh::getMember(storedAttributes, "simulated")));
    bag.setString(kTagModel, nUtils::modelNameFromProductId(productId_));
    bag.setString(0x1007000, qvjsonlh::getString(qvjsonlh::getMember(storedAttributes, "serial_number")));
    char chassis[24];
    std::snprintf(chassis, sizeof chassis, "PXI%d", qvjsonlh::getInt32Member(storedAttributes, "pxi_chassis_number"));
    bag.setString(kTagChassis, chassis);
    bag.setInt(kTagSlot, qvjsonlh::getInt32Member(storedAttributes, "pxi_slot_number"));
    vudevicpp::throwIfFailed(
        bag->SetGuid(0x1022000, guidOfText(qvjsonlh::getString(qvjsonlh::getMember(storedAttributes, "uuid")))),
        vudevicpp::PropertyBagHandle::location(vudevicpp::PropertyBagHandle::kLineSet));
    bag.setUInt(0x1018000, qvjsonlh::getUInt32Member(runtimeAttributes, "pci_bus"));
    bag.setUInt(0x1019000, qvjsonlh::getUInt32Member(runtimeAttributes, "pci_device"));
    bag.setUInt(0x101A000, qvjsonlh::getUInt32Member(runtimeAttributes, "pci_function"));
    bag.setInt(0x1030000, qvjsonlh::getInt32Member(runtimeAttributes, "pci_link_width"));
    bag.setInt(0x1031000, qvjsonlh::getInt32Member(runtimeAttributes, "pci_max_link_width"));
    bag.setBool(0x1072000, qvjsonconfig::SimplePolicy(1).canRemove(entry));

    setAssociationProperties(bag, entry);

    std::vector<std::string> clocks(std::begin(kReferenceClockNames), std::end(kReferenceClockNames));
    bag.setString(kTagReferenceClocks, joinWithCommas(clocks));
    bag.setString(kTagReferenceClock, qvjsonlh::getString(qvjsonlh::getMember(storedAttributes, "refclk_source")));
    bag.setString(kTagAux, qvjsonlh::getString(qvjsonlh::getMember(storedAttributes, "associated_aux")));

    setDebugProperties();

    std::string revision = "C";
    if (!simulated_) {
        try {
            revision = openPlatformSession()->getModuleRev(nullptr);
        } catch (const std::exception&) {
            revision = "C";
        }
    }
    bag.setString(0x1075000, revision);
    updateFirmwareRevision();

    bag.setList(vudevicpp::bagtags::kDoubleList1067, std::vector<double>{88.0});
    bag.setList(vudevicpp::bagtags::kDoubleList1066, std::vector<double>{0.0});
    fresh_.store(true);
}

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

// Under the item mutex.
void t471XItem::updateFirmwareRevision() {
    if (simulated_) return;
    try {
        bag_.setString(kTagFirmwareRevision, openPlatformSession()->getFirmwareRev("", ""));
    } catch (const std::exception&) {
    }
}

// ---- associations --------------------------------------------------------------

void t471XItem::writeStoredAttribute(const char* attribute, const std::string& value) {
    const auto edit = openEditing_(&mainConfiguration_);
    qvjsonconfig::DeviceEntry& entry = edit->configuration().data().getEntry(token_);
    qvjsonlh::replaceStringMember(entry.attributes(qvjsonconfig::kStoredAttributes), attribute, value);
    edit->configuration().save();
}

std::string t471XItem::resolveAssociation(const qvjsonconfig::DeviceEntry& entry, const char* attribute) {
    Association* record = std::strcmp(attribute, "associated_lo") == 0         ? &lo_
                          : std::strcmp(attribute, "associated_lo2") == 0      ? &lo2_
                          : std::strcmp(attribute, "associated_baseband") == 0 ? &baseband_
                                                                               : nullptr;
    if (record == nullptr) return std::string();
    const std::string value = qvjsonconfig::getEntryString(entry, attribute, qvjsonconfig::kStoredAttributes);
    if (value == kNotSpecifiedText) return value;
    std::string result;
    if (!record->uuid.empty() && value == record->name) {
        const std::optional<DeviceInfo> found =
            accessorResources_ != nullptr ? accessorResources_->getDeviceInfoByUuid(record->uuid) : std::nullopt;
        if (found) {
            result = formatAssociationText(found->alias, found->present, found->productId);
            record->name = found->alias;
            // The associated module was renamed: follow it.
            if (found->alias != value) writeStoredAttribute(attribute, found->alias);
        } else {
            record->uuid.clear();
            record->name.clear();
        }
        return result;
    }
    const std::optional<DeviceInfo> found =
        accessorResources_ != nullptr ? accessorResources_->getDeviceInfoByAlias(value) : std::nullopt;
    if (found && acceptsProductId(attribute, loSupported_, found->productId)) {
        record->uuid = found->identifier;
        record->name = found->alias;
        return formatAssociationText(found->alias, found->present, found->productId);
    }
    record->name.clear();
    return "Not Present: \"" + value + "\"";
}

void t471XItem::listLOCandidates() {
    if (!loSupported_) return;
    std::vector<std::string> list{kNotSpecifiedText};
    if (accessorResources_ != nullptr) {
        for (const auto& device : accessorResources_->getDevices()) {
            list.push_back(formatAssociationText(device.second.alias, device.second.present, device.second.productId));
        }
    }
    lo_.candidates.swap(list);
}

void t471XItem::listBasebandCandidates() {
    std::lock_guard<std::mutex> lock(candidateMutex_);
    if (candidatesFresh_.load()) return;
    std::vector<std::string> list{kNotSpecifiedText};
    IkzSysExpert* expert = accessorResources_ != nullptr ? accessorResources_->fpgaIoExpert() : nullptr;
    VudEVIAccessor::ItemNameList names;
    VudEVIAccessor::getItemNames(expert, names);
    for (const qv::cmn::WideString& name : names) {
        try {
            const CQVComPtr<IkzSysPropertyBag3> foreign = VudEVIAccessor::getItemPropertyBag(expert, name);
            const vudevicpp::PropertyBagHandle bag = vudevicpp::PropertyBagHandle::fromForeignBag(foreign.get());
            if (!hasTag(bag.get(), kTagProductId) || bag.getUInt(kTagProductId) != kBasebandProductId) continue;
            list.push_back(formatAssociationText(bag.getString(kTagAlias), bag.getInt(kTagPresent) != 0,
                                                 kBasebandProductId));
        } catch (const vudevicpp::HResultException&) {
            static const qvsdbg_CallSite site = {kUnit, 1295, "\n"};
            qvsdbg_printMessage(QVSDBG_LEVEL_INFO, &site, "Couldn't get property for ZARP item");
        }
    }
    basebandCandidates_.swap(list);
    candidatesFresh_.store(true);
}

void t471XItem::setAssociationProperties(const vudevicpp::PropertyBagHandle& bag,
                                         const qvjsonconfig::DeviceEntry& entry) {
    try {
        listLOCandidates();
        listBasebandCandidates();
    } catch (...) {
        // Candidates stay as they were.
    }
    std::string lo = resolveAssociation(entry, "associated_lo");
    std::string lo2 = resolveAssociation(entry, "associated_lo2");
    std::string bb = resolveAssociation(entry, "associated_baseband");
    if (bb.empty()) bb = kNotSpecifiedText;
    if (lo.empty()) lo = kNotSpecifiedText;
    const auto withValue = [](std::vector<std::string> candidates, const std::string& value) {
        if (std::find(candidates.begin(), candidates.end(), value) == candidates.end()) candidates.push_back(value);
        return candidates;
    };
    if (toggles_.isQuintaMorrowSupportEnabled()) {
        if (lo2.empty()) lo2 = kNotSpecifiedText;
        bag.setString(kTagLO2, lo2);
        bag.setString(kTagLO2Candidates, joinWithCommas(withValue(lo2_.candidates, lo2)));
    }
    std::vector<std::string> basebandCandidates;
    {
        std::lock_guard<std::mutex> lock(candidateMutex_);
        basebandCandidates = withValue(basebandCandidates_, bb);
    }
    if (loSupported_) {
        bag.setString(kTagLO, lo);
        bag.setString(kTagLOCandidates, joinWithCommas(withValue(lo_.candidates, lo)));
    }
    bag.setString(kTagBaseband, bb);
    bag.setString(kTagBasebandCandidates, joinWithCommas(basebandCandidates));
    if (bb == kNotSpecifiedText) {
        bag.setUInt(0x1073000, 512);
        bag.setUInt(0x1200A000, productId_ == 0x4E04 ? 20 : productId_ == 0x4E08 ? 22 : 21);
    } else {
        bag.setUInt(0x1073000, 1);
        bag.setUInt(0x1200A000, 0);
    }
}

void t471XItem::getExportableTags(std::set<std::uint32_t>& tags) {
    if (loSupported_) tags.insert(kTagLO);
    tags.insert({kTagLO2, kTagBaseband, kTagAlias, kTagReferenceClock, kTagAux});
}

// ---- rename and changes -------------------------------------------------------

void t471XItem::rename(const std::string& newName, std::uint32_t flags, std::string& newItemName) {
    {
        const auto edit = openEditing_(&mainConfiguration_);
        qvjsonconfig::SimpleRenamer renamer(edit->configuration().data());
        const qvjsonconfig::DeviceEntry* other = renamer.rename(token_, newName.c_str(), (flags & 1u) != 0);
        edit->configuration().save();
        if (other != nullptr) newItemName = itemNameOfToken(other->token());
    }
    if (simulated_) simZARPPluginClient::notifyDevicesChanged();
}

bool t471XItem::checkCredential(IkzSysPropertyBag4* changes) {
    const std::string credential =
        hasTag(changes, kTagCredential) ? vudevicpp::PropertyBagHandle(changes).getString(kTagCredential) : std::string();
    const auto sessions = openDataSessions();
    CalInfoAccessor::CalibrationInfoAccessor accessor(*sessions->dataAccess, changeCache_);
    return accessor.checkCalibrationCredential(kCalibrationPartition, credential, "", kFlash);
}

void t471XItem::validateChanges(IkzSysPropertyBag4* changes, const std::vector<std::uint32_t>& changedTags,
                                std::set<std::uint32_t>& acceptedTags, std::string&) {
    std::lock_guard<std::mutex> lock(calibrationMutex_);
    const vudevicpp::PropertyBagHandle bag(changes);
    for (std::uint32_t tag : changedTags) {
        switch (tag) {
            case kTagLastCalibration:
            case kTagCalibrationDue:
            case kTagCredential:
            case kTagNewCredential: {
                if (simulated_) {
                    acceptedTags.insert(tag);
                    break;
                }
                bool passed = false;
                try {
                    passed = checkCredential(changes);
                } catch (const std::exception&) {
                    break;
                }
                if (!passed) throw vudevicpp::InvCalCredentialsException(at(810));
                acceptedTags.insert(tag);
                break;
            }
            case kTagDebugValid:
            case kTagDebugOutOfProcess:
            case kTagBaseband:
            case kTagLO2:
            case kTagAux:
                acceptedTags.insert(tag);
                break;
            case kTagDebugConfiguration:
                if (bag.getUInt(tag) > 1) throw vudevicpp::ValidationValueException(at(824));
                acceptedTags.insert(tag);
                break;
            case kTagLO:
                if (loSupported_) acceptedTags.insert(tag);
                break;
            case kTagReferenceClock: {
                const std::string clock = bag.getString(tag);
                if (std::find(std::begin(kReferenceClockNames), std::end(kReferenceClockNames), clock) ==
                    std::end(kReferenceClockNames)) {
                    throw vudevicpp::ValidationValueException(at(764));
                }
                acceptedTags.insert(tag);
                break;
            }
            default:
                break;
        }
    }
}

void t471XItem::applyChanges(IkzSysPropertyBag4* changes, const std::vector<std::uint32_t>& changedTags, bool&,
                             std::string&) {
    const vudevicpp::PropertyBagHandle bag(changes);
    std::vector<std::pair<std::string, const char*>> attributes;
    bool debugChanged = false;
    std::exception_ptr firstFailure;
    {
        std::lock_guard<std::mutex> lock(calibrationMutex_);
        bool credentialChecked = false;
        for (std::uint32_t tag : changedTags) {
            switch (tag) {
                case kTagLastCalibration:
                case kTagCalibrationDue:
                case kTagNewCredential: {
                    // A simulated module has no flash to write.
                    if (simulated_) break;
                    try {
                        // Applying alone must not bypass the credential that validation asks for.
                        if (!credentialChecked) {
                            if (!checkCredential(changes)) throw vudevicpp::InvCalCredentialsException(at(810));
                            credentialChecked = true;
                        }
                        const auto sessions = openDataSessions();
                        CalInfoAccessor::CalibrationInfoAccessor accessor(*sessions->dataAccess, changeCache_);
                        bool written = false;
                        if (tag == kTagLastCalibration) {
                            written = accessor.setCalibrationTime(kCalibrationPartition, readTimestamp(changes, tag),
                                                                  "", kFlash);
                        } else if (tag == kTagCalibrationDue) {
                            written = accessor.setCalibrationInfoTime(readTimestamp(changes, tag), "", kFlash);
                        } else {
                            written = accessor.setCalibrationCredential(kCalibrationPartition,
                                                                        bag.getString(tag).c_str(), "", kFlash);
                        }
                        // No usable calibration group, or a credential for an empty
                        // partition: nothing was stored.
                        if (!written) throw vudevicpp::FailException(at(__LINE__));
                    } catch (const vudevicpp::InvCalCredentialsException&) {
                        throw;
                    } catch (const std::exception&) {
                        // Reported after the remaining tags were processed.
                        if (!firstFailure) firstFailure = std::current_exception();
                    }
                    break;
                }
                case kTagLO:
                    attributes.emplace_back(extractQuotedName(bag.getString(tag)), "associated_lo");
                    break;
                case kTagBaseband:
                    attributes.emplace_back(extractQuotedName(bag.getString(tag)), "associated_baseband");
                    break;
                case kTagLO2:
                    attributes.emplace_back(extractQuotedName(bag.getString(tag)), "associated_lo2");
                    break;
                case kTagReferenceClock:
                    attributes.emplace_back(bag.getString(tag), "refclk_source");
                    break;
                case kTagAux:
                    attributes.emplace_back(bag.getString(tag), "associated_aux");
                    break;
                case kTagDebugValid:
                case kTagDebugConfiguration:
                case kTagDebugOutOfProcess:
                    debugChanged = true;
                    break;
                default:
                    break;
            }
        }
    }
    if (!attributes.empty()) {
        const auto edit = openEditing_(&mainConfiguration_);
        qvjsonconfig::DeviceEntry& entry = edit->configuration().data().getEntry(token_);
        for (const auto& attribute : attributes) {
            if (attribute.first.empty()) continue;
            qvjsonlh::replaceStringMember(entry.attributes(qvjsonconfig::kStoredAttributes), attribute.second,
                                          attribute.first);
            edit->configuration().save();
        }
    }
    if (debugChanged) {
        nQVJYVudEVICommon100::DebugDeviceSettings settings;
        settings.hasDebugSessionConfiguration = bag.getBool(kTagDebugValid) ? 1 : 0;
        settings.debugSessionConfiguration = bag.getUInt(kTagDebugConfiguration);
        settings.serverIsOutOfProcess = bag.getBool(kTagDebugOutOfProcess);
        bool written = false;
        {
            DebugStore debug(debugConfigurationPath_);
            debug.store.getDevice(bag.getString(kTagName), settings, true);
            written = debug.store.save();
        }
        // With the store's file lock released: refresh takes that lock under
        // the item mutex.
        if (written) invalidate();
    }
    if (firstFailure) std::rethrow_exception(firstFailure);
}

// ---- slow attributes ---------------------------------------------------------------

void t471XItem::fillSimulated(const std::vector<std::uint32_t>& tags) {
    const vudevicpp::PropertyBagHandle& bag = bag_;
    for (std::uint32_t tag : tags) {
        switch (tag) {
            case kTagPortTime:
            case kTagLastCalibration:
            case kTagCalibrationDue:
            case kTagCalibrationInterval: {
                const qv::cmn::AbsTime now = nowWholeSeconds();
                bag.setTimestamp(kTagLastCalibration, now);
                bag.setTimestamp(kTagCalibrationDue, qv::cmn::AbsTime(now.seconds() + kSecondsPerYear, 0));
                bag.setInt(kTagCalibrationInterval, 12);
                bag.setTimestamp(kTagPortTime, now);
                break;
            }
            case kTagPortValue:
            case kTagTemperature:
            case kTagSignalPath:
            case kTagPortNames:
                bag.setList(vudevicpp::bagtags::kDoubleList, std::vector<double>{64.0, 60.0});
                bag.setList(vudevicpp::bagtags::kStringList1065,
                            std::vector<std::string>{"RF In Signal Path", "RF Out Signal Path"});
                bag.setDouble(kTagPortValue, 64.0);
                bag.setString(kTagPortNames, "IF In");
                bag.setDouble(kTagPortValue + 1, 60.0);
                bag.setString(kTagPortNames + 1, "IF Out");
                bag.setInt(kTagPortEntries, 2);
                break;
            case kTagDigest:
                bag.setString(kTagDigest, "");
                break;
            default:
                break;
        }
    }
}

bool t471XItem::fillPropertyBag(const std::vector<std::uint32_t>& tags) {
    std::lock_guard<std::mutex> lock(calibrationMutex_);
    if (simulated_) {
        fillSimulated(tags);
        return false;
    }
    if (interfacePath().empty()) return false;
    std::unique_ptr<DataSessions> sessions;
    try {
        sessions = openDataSessions();
    } catch (const std::exception&) {
        return false;
    }
    CalInfoAccessor::CalibrationInfoAccessor accessor(*sessions->dataAccess, changeCache_);
    const vudevicpp::PropertyBagHandle& bag = bag_;

    bool ports = false, times = false, temperatures = false;
    for (std::uint32_t tag : tags) {
        switch (tag) {
            case kTagPortTime:
            case kTagPortValue:
            case kTagPortName:
            case kTagPortNames:
                ports = true;
                break;
            case kTagLastCalibration:
            case kTagCalibrationDue:
            case kTagCalibrationInterval:
                times = true;
                break;
            case kTagTemperature:
            case kTagSignalPath:
                temperatures = true;
                break;
            case kTagDigest:
                keepCalibrationDigest(accessor, "", kFlash, digest_, bag);
                break;
            default:
                break;
        }
    }
    if (temperatures) {
        try {
            const auto platform = openPlatformSession();
            const double rx = temperatures_.getReading(*platform, "rxSig");
            const double tx = temperatures_.getReading(*platform, "txSig");
            bag.setList(vudevicpp::bagtags::kDoubleList, std::vector<double>{rx, tx});
            bag.setList(vudevicpp::bagtags::kStringList1065,
                        std::vector<std::string>{"RF In Signal Path", "RF Out Signal Path"});
        } catch (const std::exception&) {
        }
    }
    if (times || ports) {
        try {
            fillCalibrationTimes(accessor, changeCache_, "", kFlash, calibrationTimes_, bag);
        } catch (const std::exception&) {
        }
    }
    if (ports) {
        try {
            CalInfoAccessor::CalibrationInfoAccessorV2::ConfigReading in, out;
            if (calibrationV2_->readConfigPair(CalInfoAccessor::CalibrationInfoAccessorV2::kWidebandEqConfig, kIfInPort,
                                               kIfOutPort, in, out, "", kFileLocation)) {
                const std::vector<PortCalibrationEntry> list =
                    portCalibrationEntries(in, out, calibrationTimes_.last, "IF In", "IF Out", bag);
                // No reading counts: the in port shows the unknown entry's name too.
                if (list.front().name == kUnknownPortName) bag.setString(kTagPortNames, kUnknownPortName);
                if (list != ports_) ports_ = list;
                writeCalibrationPortList(ports_, bag);
                bag.setUInt(kTagPortEntries, static_cast<std::uint32_t>(list.size()));
            }
        } catch (const std::exception&) {
        }
    }
    return false;
}

// ---- reset, self-test, self-calibration -------------------------------------------

void t471XItem::reset(std::int32_t mode, bool& result, std::string&) {
    result = false;
    if (simulated_) return;
    if (mode != 0) throw vudevicpp::InvalidModeException(at(1006));
    std::string alias;
    {
        std::lock_guard<std::mutex> lock(itemMutex_);
        alias = bag_.getString(kTagAlias);
    }
    const auto platform = openPlatformSession();
    platform->resetDevice();
    rocout::RoCoSession routes;
    routes.initiateDeviceReset(alias.c_str());
    routes.completeDeviceReset(alias.c_str());
}

void t471XItem::runPlatformSelfTest() { openPlatformSession()->selfTest("if"); }

void t471XItem::selfTest(std::int32_t mode, std::string& message) {
    if (simulated_) return;
    if (mode == 0) {
        runPlatformSelfTest();
        return;
    }
    if (mode != 1) throw vudevicpp::InvalidModeException(at(1054));
    runPlatformSelfTest();
    const std::string description = deviceDescription();
    const auto device = newDeviceHALProxy(device_, description.c_str(), "none");
    void* context = device->getContext(kSelfCalibrationContext, 0);
    selfcalhal::SelfCalHALProxy selfCalibration(selfCalibration_.table, description.c_str(), context);
    qverr::Status status;
    selfCalibration.intermediateSelfTestDevice(&status);
    if (status.code < 0) {
        qverr::Exception failure;
        failure.status().mergeMove(status);
        throw failure;
    }
    status.setCode(1);
    qvkzl::getStatusDescription(status, nUtils::languageIndexFromLcid(static_cast<std::uint32_t>(localeId_.load()), 0),
                                2, message);
}

void t471XItem::selfCalibrate(std::string&) {
    if (simulated_) return;
    const std::string description = deviceDescription();
    const auto device = newDeviceHALProxy(device_, description.c_str(), "none");
    void* context = device->getContext(kSelfCalibrationContext, 0);
    selfcalhal::SelfCalHALProxy selfCalibration(selfCalibration_.table, description.c_str(), context);
    selfCalibration.standaloneSelfCalibrate();
}

// ---- deletion ---------------------------------------------------------------------

void t471XItem::removeFromConfiguration() {
    {
        const auto edit = openEditing_(&mainConfiguration_);
        edit->configuration().data().removeEntry(token_);
        edit->configuration().save();
    }
    if (simulated_) simZARPPluginClient::notifyDevicesChanged();
    DebugStore debug(debugConfigurationPath_);
    debug.store.removeDevice(name_);
    debug.store.save();
}

void t471XItem::deleteItem(std::int32_t mode, bool& dependentsDeleted, std::string&) {
    std::set<std::string> dependents;
    loadSimulatedAccessories(name_, kSimulatedHeadModel, dependents);
    switch (mode) {
        case -1:
            if (!dependents.empty()) throw vudevicpp::NameHasDependenciesException(at(1098));
            break;
        case 0:
            if (!dependents.empty()) throw vudevicpp::NameHasDependenciesException(at(1146));
            removeFromConfiguration();
            break;
        case 1:
            if (!dependents.empty()) {
                {
                    const auto switches = SimAccessoryConfiguration::open(kSimulatedSwitchModel, nullptr);
                    std::vector<std::string> collected;
                    for (const auto& entry : switches->data().entries()) {
                        const std::string parent =
                            qvjsonconfig::getEntryString(*entry.second, "parentItemName", qvjsonconfig::kStoredAttributes);
                        if (dependents.count(parent) != 0) collected.push_back(entry.first);
                    }
                    for (const std::string& token : collected) {
                        switches->data().removeEntry(token);
                        dependentsDeleted = true;
                    }
                    switches->save();
                }
                const auto heads = SimAccessoryConfiguration::open(kSimulatedHeadModel, nullptr);
                for (const std::string& token : dependents) {
                    heads->data().removeEntry(token);
                    dependentsDeleted = true;
                }
                heads->save();
            }
            removeFromConfiguration();
            break;
        case 2:
            removeFromConfiguration();
            break;
        default:
            throw vudevicpp::InvalidModeException(at(1155));
    }
}

// ---- firmware -------------------------------------------------------------------------

std::string t471XItem::firmwareOp8(bool, std::int32_t, const std::string&, std::uint32_t, IkzSysBinaryImage*) {
    {
        std::lock_guard<std::mutex> lock(itemMutex_);
        updateFirmwareRevision();
    }
    throw vudevicpp::NotImplException(FirmwareUpdate::location(100));
}

void t471XItem::updateFirmwareFromImage(const std::string&, bool, const std::string&, IkzSysBinaryImage*, bool&) {
    const vudevicpp::PropertyBagHandle bag = vudevicpp::PropertyBagHandle::attach(getPropertyBag());
    rffwupdate::RFFwUpdateRuntimeFeatureToggles toggles;
    FirmwareUpdate::RFFwUpdateProxyStub stub;
    throw vudevicpp::NotImplException(FirmwareUpdate::location(106));
}

void t471XItem::getFirmwareStatus(std::int32_t&, std::int32_t&, std::string&) {
    throw vudevicpp::NotImplException(FirmwareUpdate::location(112));
}

void t471XItem::firmwareOp5(const std::string&, bool, const std::string&, bool&) {
    throw vudevicpp::NotImplException(FirmwareUpdate::location(118));
}

void t471XItem::firmwareOp6(const std::string&) { throw vudevicpp::NotImplException(FirmwareUpdate::location(124)); }

// ---- creation of simulated modules ------------------------------------------------

bool t471XItem::isIFModulePropertyBag(IkzSysPropertyBag4* request) {
    if (!hasTag(request, kTagModel)) return false;
    return nUtils::isIFModuleModel(vudevicpp::PropertyBagHandle(request).getString(kTagModel).c_str());
}

void t471XItem::validatePXIChassisName(IkzSysPropertyBag4* request, std::set<std::uint32_t>& examined) {
    static const std::regex kChassisPattern("^PXI([1-9][0-9]*)$", std::regex::ECMAScript);
    const vudevicpp::PropertyBagHandle bag(request);
    const std::string model = bag.getString(kTagModel);
    examined.insert(kTagModel);
    const bool matched = std::regex_match(bag.getString(kTagChassis), kChassisPattern);
    examined.insert(kTagChassis);
    const std::int32_t slot = bag.getInt(kTagSlot);
    examined.insert(kTagSlot);
    if (!(slot > 1 && nUtils::isIFModuleModel(model.c_str()) && matched)) {
        throw vudevicpp::ValidationValueException(at(1588));
    }
}

std::string t471XItem::createSimulatedItem(qvjsonconfig::SynchronizedConfiguration& mainConfiguration,
                                           IkzSysPropertyBag4* request, const MainConfigurationOpener& openEditing) {
    const vudevicpp::PropertyBagHandle bag(request);
    const std::uint32_t productId = nUtils::productIdFromModelName(bag.getString(kTagModel).c_str());
    qv::cmn::WideString wide;
    qv::cmn::Guid::generate().toString(wide);
    const std::string name = utf8OfWide(wide);

    const std::string chassisText = bag.getString(kTagChassis);
    const std::size_t lastI = chassisText.rfind('I');
    const std::int32_t chassis = lastI == std::string::npos ? -1 : std::stoi(chassisText.substr(lastI + 1));
    const std::int32_t slot = bag.getInt(kTagSlot);

    qvjsonlh::CppJson storedAttributes(qvjsonlh::createObject());
    qvjsonlh::addMember(storedAttributes.get(), "serial_number", qvjsonlh::createString(""));
    qvjsonlh::addMember(storedAttributes.get(), "simulated", qvjsonlh::createBool(bag.getBool(kTagSimulated)));
    qvjsonlh::addMember(storedAttributes.get(), "device_id", qvjsonlh::createUInt32(0x3D91));
    qvjsonlh::addMember(storedAttributes.get(), "subsystem_id", qvjsonlh::createUInt32(productId));
    qvjsonlh::addMember(storedAttributes.get(), "pxi_chassis_number", qvjsonlh::createInt32(chassis));
    qvjsonlh::addMember(storedAttributes.get(), "pxi_slot_number", qvjsonlh::createInt32(slot));
    qvjsonlh::CppJson runtimeAttributes(qvjsonlh::createObject());
    qvjsonlh::addMember(runtimeAttributes.get(), "is_present", qvjsonlh::createBool(true));

    {
        const auto edit = openEditing(&mainConfiguration);
        qvjsonconfig::ConfigurationData& data = edit->configuration().data();
        std::string alias = hasTag(request, kTagAlias) ? bag.getString(kTagAlias) : std::string();
        if (alias.empty()) alias = qvjsonconfig::PXIAliasFactory::makePXIAlias(qvjsonconfig::PXIChassisNumber(chassis),
                                                                          qvjsonconfig::PXISlotNumber(slot), data);
        qvjsonlh::addMember(storedAttributes.get(), "alias", qvjsonlh::createString(alias));
        if (!qvjsonconfig::SimplePolicy(1).canAdd(name, storedAttributes.get(), runtimeAttributes.get(), data)) {
            throw vudevicpp::NameCollisionException(at(1649));
        }
        edit->attributeProvider().provide(nullptr, data, storedAttributes.get(), runtimeAttributes.get());
        data.addEntry(name, storedAttributes.release(), runtimeAttributes.release());
        edit->configuration().save();
    }
    simZARPPluginClient::notifyDevicesChanged();
    return name;
}

}  // namespace OrvelVudEVIExpert
