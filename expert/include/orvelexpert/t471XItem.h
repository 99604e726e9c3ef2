// The item of one IF module: one object per entry of the main device
// configuration (a present module's bus token, or the GUID text of a
// simulated one). It turns the entry, a few answers of the platform hardware
// library and fixed product facts into a property bag, and carries out the
// host's operations on the module: associations with LO and baseband
// modules, renaming, validating and applying changes, reset, self-test,
// self-calibration, deletion. The firmware operations are not implemented.
//
// Accessories (radio heads, RF switches) behind a present module are tracked
// through a radio-head notification session: the hardware library's thread
// only queues a task, and a task-queue worker rediscovers the accessories
// and tells the item cache and the host.
//
// Lifetime: what the queued tasks and the library's callback use lives in a
// counted block of its own (AccessoryTracker); the rules are stated in
// src/t471XItemAccessories.cpp.
//
// Locks, never nested except as said: the item mutex (bag and fresh flags
// during refresh, bag copies, firmware revision) may be held while the
// head-session mutex or the candidate mutex is taken; the calibration mutex
// (slow fills, validation and application of changes) is never held with
// the item mutex; the head-session and accessory-list mutexes are never held
// together; the tracker's description mutex is a leaf.
//
// Lock order of the items of this expert: a mutex (item, candidate,
// calibration, tracker) first, a configuration file's whole-file lock
// (main, head or switch configuration, debug-session store; held while an
// edit or a store is open) after it. Refresh takes the main and
// debug-session locks under the item mutex, so no item or calibration
// mutex is ever taken while such a file lock is held: an operation closes
// its edit or store before it invalidates. Two file locks are never held
// together.
#ifndef ORVELEXPERT_T471XITEM_H
#define ORVELEXPERT_T471XITEM_H

#include <orvelexpert/AccessoryRecord.h>
#include <orvelexpert/OrvelItemAccessory.h>
#include <orvelexpert/OrvelItemFactory.h>
#include <orvelexpert/RuntimeFeatureToggles.h>
#include <orvelexpert/TemperatureCache.h>
#include <orvelexpert/storageHelpers/IFModuleItemInterface.h>

#include <calinfoaccessor/CalibrationInfoAccessor.h>
#include <calinfoaccessor/CalibrationInfoAccessorV2.h>
#include <dataaccesshal/DataAccessHALProxy.h>
#include <devicehal/DeviceHALProxy.h>
#include <haldynlib/LibBinding.h>
#include <orvhead/orvHeadProxy.h>
#include <qvcmn/abstime.h>
#include <qvjsonconfig/ConfigurationData.h>
#include <qvjsonconfig/SynchronizedConfiguration.h>
#include <rfplat/RFPlat.h>
#include <selfcalhal/SelfCalHAL.h>
#include <vudevicpp/item.h>
#include <vudevicpp/propertybaghandle.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace OrvelVudEVIExpert {

class AccessorResources;

// One editing transaction of the main device configuration: locked and
// loaded while it lives; a save tells the observer given to the opener.
class MainConfigurationEdit {
  public:
    virtual ~MainConfigurationEdit() = default;
    virtual qvjsonconfig::Configuration& configuration() = 0;
    // The provider that completes the attributes of a new entry.
    virtual qvjsonconfig::AttributeProviderInterface& attributeProvider() = 0;
};
using MainConfigurationOpener =
    std::function<std::unique_ptr<MainConfigurationEdit>(qvjsonconfig::UpdateableInterface* observer)>;
// Over the configuration sources (the product file under the shared-state
// directory, the driver's present devices, the product attribute provider).
std::unique_ptr<MainConfigurationEdit> openMainConfigurationForEditing(qvjsonconfig::UpdateableInterface* observer);

// The eight reference-clock sources a module offers, in display order.
extern const char* const kReferenceClockNames[8];

// "[Not Present: ]<model>: \"<name>\"", the model text from the product id
// (LO source, baseband, otherwise "Unsupported Model").
std::string formatAssociationText(const std::string& name, bool present, std::uint32_t productId);
// The characters between the first and the last double quote; the whole
// text without one; after it with only one.
std::string extractQuotedName(const std::string& text);
std::string joinWithCommas(const std::vector<std::string>& list);

// The JSON text an IF module's device and self-calibration sessions are
// opened with, naming its accessors among `accessories` (only those whose
// IF module is `itemName`, in key order).
std::string describeIFModule(const std::string& interfacePath, const std::string& itemName, std::uint32_t productId,
                             const AccessoryMap& accessories);

// The key of an IF module's configuration entry: the item name with its
// first '-' turned into '/' when it begins with "PCI:" or "USB:".
std::string deviceTokenOfItemName(const std::string& itemName);

class t471XItem final : public vudevicpp::Item, public iIFModuleItem {
  public:
    struct Association {
        std::string name;
        std::string uuid;
        std::vector<std::string> candidates{"<Not Specified>"};
    };

    // Reads the entry, binds the library's five function sets, opens the
    // head session of a present module and reads its variant. Throws when
    // the entry or one of its attributes is missing.
    // `openEditing` replaces the configuration sources (tests).
    explicit t471XItem(const IFModuleItemArguments& arguments,
                       MainConfigurationOpener openEditing = openMainConfigurationForEditing);
    // Closes the head session before anything else goes.
    ~t471XItem() override;
    t471XItem(const t471XItem&) = delete;
    t471XItem& operator=(const t471XItem&) = delete;

    std::int32_t getAttributeUpdateMode(std::uint32_t tag) override;
    void invalidate() override;
    void invalidateAll() override;
    void refresh() override;
    bool fillPropertyBag(const std::vector<std::uint32_t>& tags) override;
    IkzSysPropertyBag4* getPropertyBag() override;
    std::string getName() override { return name_; }
    void setLocale(std::int32_t localeId) override { localeId_.store(localeId); }

    void rename(const std::string& newName, std::uint32_t flags, std::string& newItemName) override;
    void validateChanges(IkzSysPropertyBag4* changes, const std::vector<std::uint32_t>& changedTags,
                         std::set<std::uint32_t>& acceptedTags, std::string& message) override;
    void applyChanges(IkzSysPropertyBag4* changes, const std::vector<std::uint32_t>& changedTags, bool& result,
                      std::string& message) override;
    void reset(std::int32_t mode, bool& result, std::string& message) override;
    void selfTest(std::int32_t mode, std::string& message) override;
    void selfCalibrate(std::string& message) override;
    std::string firmwareOp8(bool flag, std::int32_t value, const std::string& text, std::uint32_t flags,
                            IkzSysBinaryImage* image) override;
    void updateFirmwareFromImage(const std::string& text, bool flag, const std::string& text2,
                                 IkzSysBinaryImage* image, bool& result) override;
    void firmwareOp5(const std::string& text, bool flag, const std::string& text2, bool& result) override;
    void firmwareOp6(const std::string& text) override;
    void getFirmwareStatus(std::int32_t& firstValue, std::int32_t& secondValue, std::string& message) override;
    void deleteItem(std::int32_t mode, bool& dependentsDeleted, std::string& message) override;
    void getExportableTags(std::set<std::uint32_t>& tags) override;

    // Creation of simulated IF modules (not bound to an item).
    static bool isIFModulePropertyBag(IkzSysPropertyBag4* request);
    static void validatePXIChassisName(IkzSysPropertyBag4* request, std::set<std::uint32_t>& examined);
    // Adds the entry (the main configuration is told through its save) and
    // returns the new item's name.
    static std::string createSimulatedItem(qvjsonconfig::SynchronizedConfiguration& mainConfiguration,
                                           IkzSysPropertyBag4* request,
                                           const MainConfigurationOpener& openEditing = openMainConfigurationForEditing);

    // For tests and the accessor resources: state that the bag does not show.
    const std::string& deviceToken() const noexcept { return token_; }
    std::int32_t moduleVariant() const noexcept { return variant_; }
    bool isSimulated() const noexcept { return simulated_; }
    std::vector<std::string> accessoryNames() const;
    std::string deviceDescription() const;
    bool hasHeadSession() const;

    class AccessoryTracker;

  private:
    struct DataSessions;
    std::unique_ptr<DataSessions> openDataSessions() const;
    std::unique_ptr<rfplat::RFPlatProxy> openPlatformSession() const;
    std::string interfacePath() const;

    void setAssociationProperties(const vudevicpp::PropertyBagHandle& bag, const qvjsonconfig::DeviceEntry& entry);
    std::string resolveAssociation(const qvjsonconfig::DeviceEntry& entry, const char* attribute);
    void listLOCandidates();
    void listBasebandCandidates();
    void setDebugProperties();
    // Stores the debug settings of `bag` (the store is closed on return);
    // true when the store was written.
    bool writeDebugSettings(const vudevicpp::PropertyBagHandle& bag);
    void removeDebugSettings();
    void updateFirmwareRevision();
    bool checkCredential(IkzSysPropertyBag4* changes);
    void fillSimulated(const std::vector<std::uint32_t>& tags);
    void runPlatformSelfTest();
    void removeFromConfiguration();
    void writeStoredAttribute(const char* attribute, const std::string& value);

    // Identity, fixed after construction.
    const std::string name_;
    const std::string token_;
    const std::uint32_t productId_;
    const std::string debugConfigurationPath_;
    const MainConfigurationOpener openEditing_;
    qvjsonconfig::SynchronizedConfiguration& mainConfiguration_;
    AccessorResources* accessorResources_;
    const bool loSupported_;
    bool simulated_ = false;
    std::int32_t variant_ = -1;
    std::string matchingToken_;
    std::int32_t maxPcieRate_ = -1;
    std::int32_t currentPcieRate_ = -1;
    std::atomic<std::int32_t> localeId_{0};

    haldynlib::LibBinding<rfplatdynlib::RFPlat> platform_;
    haldynlib::LibBinding<selfcalhaldynlib::SelfCalHAL> selfCalibration_;
    haldynlib::LibBinding<dataaccesshaldynlib::DataAccessHAL> dataAccess_;
    haldynlib::LibBinding<devicehaldynlib::DeviceHAL> device_;

    // Guarded by itemMutex_.
    std::mutex itemMutex_;
    vudevicpp::PropertyBagHandle bag_;
    std::atomic<bool> fresh_{false};
    bool present_ = false;
    Association lo_, lo2_, baseband_;

    // Guarded by candidateMutex_ (taken after itemMutex_ when both are).
    std::mutex candidateMutex_;
    std::atomic<bool> candidatesFresh_{false};
    std::vector<std::string> basebandCandidates_{"<Not Specified>"};

    // Guarded by calibrationMutex_, never held with itemMutex_.
    std::mutex calibrationMutex_;
    TemperatureCache temperatures_;
    CalInfoAccessor::PartitionChangeCache changeCache_;
    std::string digest_;
    CalibrationTimes calibrationTimes_;
    std::vector<PortCalibrationEntry> ports_;
    std::unique_ptr<CalInfoAccessor::CalibrationInfoAccessorV2> calibrationV2_;

    RuntimeFeatureToggles toggles_;

    // Last: the tracker's head session goes first in the destructor anyway.
    std::shared_ptr<AccessoryTracker> tracker_;
};

}  // namespace OrvelVudEVIExpert

#endif
