// The one implementation behind the radio-head and RF-switch items: identity,
// the properties common to both, firmware revision, the slowly updated
// calibration and temperature attributes (fixed values for a simulated
// accessory), the port calibration properties of a radio head, changes of the
// calibration times, self-test and deletion of simulated accessories.
//
// Hardware is reached only through sessions on the parent IF module's
// interface path that address the accessory's resource name; each session is
// closed before the operation returns.
//
// Locking: fills, validation and application of changes run under the
// accessory's calibration mutex, because the cached calibration values and
// the temperature cache are rewritten by fills on task-queue workers while
// host threads validate. The item's own mutex is never held with it, and
// neither is taken while a configuration file is locked (the order written
// down in t471XItem.h).
#ifndef ORVELEXPERT_ORVELITEMACCESSORY_H
#define ORVELEXPERT_ORVELITEMACCESSORY_H

#include <orvelexpert/PropertyTags.h>
#include <orvelexpert/RuntimeFeatureToggles.h>
#include <orvelexpert/TemperatureCache.h>

#include <calinfoaccessor/CalibrationInfoAccessor.h>
#include <calinfoaccessor/CalibrationInfoAccessorV2.h>
#include <calinfoaccessor/WipedText.h>
#include <dataaccesshal/DataAccessHALProxy.h>
#include <devicehal/DeviceHALProxy.h>
#include <haldynlib/LibBinding.h>
#include <kzsys/kzsys.h>
#include <qvcmn/abstime.h>
#include <qvjsonconfig/SynchronizedConfiguration.h>
#include <rfplat/RFPlatProxy.h>
#include <vudevicpp/propertybaghandle.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace OrvelVudEVIExpert {

using CalInfoAccessor::CalibrationInfoAccessor;
using CalInfoAccessor::CalibrationInfoAccessorV2;
using CalInfoAccessor::kCalibrationInfoPartitionId;
using CalInfoAccessor::PartitionChangeCache;

// The reference of a record: partition in bits 0-31, UID type in 32-47,
// instance in 48-55.
constexpr CalibrationInfoAccessorV2::DataRef makeDataRef(std::uint32_t partition, std::uint16_t uidType,
                                                         std::uint8_t instance) noexcept {
    return static_cast<CalibrationInfoAccessorV2::DataRef>(partition) |
           static_cast<CalibrationInfoAccessorV2::DataRef>(uidType) << 32 |
           static_cast<CalibrationInfoAccessorV2::DataRef>(instance) << 48;
}

// One entry of a port calibration list.
struct PortCalibrationEntry {
    std::string name;
    qv::cmn::AbsTime time;
    double value = 0.0;
};

// Same length, and entry by entry equal names, equal time-stamp bytes and
// numerically equal values (NaN equals nothing).
bool operator==(const PortCalibrationEntry& a, const PortCalibrationEntry& b) noexcept;
inline bool operator!=(const PortCalibrationEntry& a, const PortCalibrationEntry& b) noexcept { return !(a == b); }

// Writes the list as indexed properties (0x10B3000 count, 0x10B4000 + i
// name, 0x1011000 + i time, 0x1012000 + i value), removing the elements of
// a longer list written before. At most 4095 entries.
void writeCalibrationPortList(const std::vector<PortCalibrationEntry>& list, const vudevicpp::PropertyBagHandle& bag);

// A new, empty property bag.
vudevicpp::PropertyBagHandle newPropertyBag();

// Whether the bag holds `tag`.
bool hasTag(IkzSysPropertyBag4* bag, std::uint32_t tag);

// The credential a change carries (the empty text without one); a bag
// failure is thrown. Neither it nor the bag's copy of it stays behind in
// freed memory.
CalInfoAccessor::WipedText changeCredential(IkzSysPropertyBag4* changes);

// The time stamp at `tag`; a bag failure is thrown.
qv::cmn::AbsTime readTimestamp(IkzSysPropertyBag4* bag, std::uint32_t tag);

constexpr std::int64_t kSecondsPerYear = 31536000;

// The present time in whole seconds.
qv::cmn::AbsTime nowWholeSeconds();

// The calibration times a simulated item shows: calibrated `now`, due a
// year later, every 12 months. One reading, so that the due date is exactly
// a year after the calibration.
void fillSimulatedCalibrationTimes(const vudevicpp::PropertyBagHandle& bag, qv::cmn::AbsTime now);

// Writes the fixed properties, the vendor among them, that every item of
// this expert shows alike.
void writeSharedIdentity(const vudevicpp::PropertyBagHandle& bag);

// The name of the one port entry when no reading counts.
constexpr char kUnknownPortName[] = "<unknown>";

// The calibration times an item shows, kept between fills.
struct CalibrationTimes {
    qv::cmn::AbsTime last;
    qv::cmn::AbsTime due;
    std::int32_t interval = 0;
};

// Takes `read` into `kept`; true when any of the three changed.
bool keepCalibrationTimes(const CalibrationTimes& read, CalibrationTimes& kept) noexcept;

// Writes the last calibration, due date and interval into the bag.
void writeCalibrationTimes(const CalibrationTimes& times, const vudevicpp::PropertyBagHandle& bag);

// Reads the calibration times of the calibration-information partition
// behind `resourceName` into the bag and `kept`: last calibration and
// interval from the calibration record, the due date from its own record
// or, when that cannot be read, the last calibration plus the interval.
// Nothing is read when the partition has not changed since `changeCache`
// (the accessor's) last read it. The partition's change count stays
// recorded only once the times are in the bag: after a failure (thrown) the
// next fill reads them again. True when a kept value changed.
bool fillCalibrationTimes(CalibrationInfoAccessor& accessor, PartitionChangeCache& changeCache,
                          const std::string& resourceName, std::int32_t location, CalibrationTimes& kept,
                          const vudevicpp::PropertyBagHandle& bag);

// Computes the digest of the calibration-information partition, keeps it in
// `kept` and writes it into the bag; true when it changed. A digest that
// cannot be computed or written leaves what was kept.
bool keepCalibrationDigest(CalibrationInfoAccessor& accessor, const std::string& resourceName,
                           std::int32_t location, std::string& kept, const vudevicpp::PropertyBagHandle& bag);

// The port entries of an item's in and out wideband readings. A reading
// counts when valid and not older than the last calibration; the entries
// carry the out reading's time when it counts, else the in reading's, and
// the name of each counting reading is written at kTagPortNames (in) and
// kTagPortNames + 1 (out). None counting gives one kUnknownPortName entry
// with the zero time and no value.
std::vector<PortCalibrationEntry> portCalibrationEntries(const CalibrationInfoAccessorV2::ConfigReading& in,
                                                         const CalibrationInfoAccessorV2::ConfigReading& out,
                                                         const qv::cmn::AbsTime& lastCalibration,
                                                         const char* inName, const char* outName,
                                                         const vudevicpp::PropertyBagHandle& bag);

// Loads "libqv4711hal.so" (RTLD_NOW | RTLD_GLOBAL); a failure is thrown as
// the loader's qverr::Exception. The library is never unloaded.
void* loadHardwareLibrary();

class OrvelItemAccessory {
  public:
    // Loads and binds the hardware library, reads the "simulated" and
    // "pxi_slot_number" of the entry named `itemName` in `configuration`
    // (none for a found accessory). Throws when the library cannot be
    // loaded, the toggles cannot be built or the entry lacks an attribute.
    OrvelItemAccessory(std::string itemName, std::string resourceName, std::string parentItemName,
                       std::uint32_t descriptorProductId, std::string interfacePath,
                       qvjsonconfig::SynchronizedConfiguration& configuration);
    ~OrvelItemAccessory();
    OrvelItemAccessory(const OrvelItemAccessory&) = delete;
    OrvelItemAccessory& operator=(const OrvelItemAccessory&) = delete;

    bool isSimulated() const noexcept { return simulated_; }
    std::int32_t getSlotNumber() const noexcept { return slot_; }
    std::string getName() const { return itemName_; }
    const std::string& deviceDescription() const noexcept { return deviceDescription_; }

    // 2 for the eight slow tags (exact), else 1.
    static std::int32_t getAttributeUpdateMode(std::uint32_t tag);
    void invalidate() noexcept {}
    void setLocale(std::int32_t) noexcept {}

    // Common properties, module revision and variant, port layout, then the
    // firmware revision. The item writes 0x1006000 and 0x1005000 first.
    void setBaseProperties(const vudevicpp::PropertyBagHandle& bag);
    void updateFirmwareRevision(const vudevicpp::PropertyBagHandle& bag);
    // The slow tags among `tags` except the port tags; true when a cached
    // value changed.
    bool fillPropertyBag(const std::vector<std::uint32_t>& tags, const vudevicpp::PropertyBagHandle& bag);
    // The port calibration properties of a radio head.
    bool fillPortProperties(const std::vector<std::uint32_t>& tags, const vudevicpp::PropertyBagHandle& bag,
                            CalibrationInfoAccessorV2::DataRef rfIn, CalibrationInfoAccessorV2::DataRef rfOut);

    void validateChanges(IkzSysPropertyBag4* changes, const std::vector<std::uint32_t>& tags,
                         std::set<std::uint32_t>& accepted);
    void applyChanges(IkzSysPropertyBag4* changes, const std::vector<std::uint32_t>& tags);
    void selfTest(std::int32_t mode);
    // `dependentModel` null: no dependents are looked up.
    void deleteItem(const char* ownModel, const char* dependentModel, std::int32_t mode, bool& dependentsDeleted);
    [[noreturn]] void rename();
    [[noreturn]] void reset();
    [[noreturn]] void selfCalibrate();
    [[noreturn]] void getExportableTags();

    // Checks the parent (0x100A000) and slot (0x100B000) of a create request.
    static void validateNewAccessory(IkzSysPropertyBag4* request,
                                     const qvjsonconfig::SynchronizedConfigurationInterface& parentConfiguration,
                                     std::set<std::uint32_t>& accepted);
    // Adds a simulated accessory of `model`; returns the token of its entry.
    static std::string createSimulated(const std::string& model, qvjsonconfig::SynchronizedConfiguration& observer,
                                       IkzSysPropertyBag4* request,
                                       const qvjsonconfig::SynchronizedConfigurationInterface& naming,
                                       std::string& alias);

  private:
    struct Sessions;
    std::unique_ptr<Sessions> openDataSessions() const;
    std::unique_ptr<rfplat::RFPlatProxy> openPlatformSession() const;
    void writeSimulatedValues(const std::vector<std::uint32_t>& tags, const vudevicpp::PropertyBagHandle& bag);
    void removeOwnEntry(const char* ownModel);

    const std::string itemName_;
    const std::string resourceName_;
    const std::string parentItemName_;
    const std::string interfacePath_;
    void* library_;
    haldynlib::LibBinding<rfplatdynlib::RFPlat> platform_;
    haldynlib::LibBinding<dataaccesshaldynlib::DataAccessHAL> dataAccess_;
    haldynlib::LibBinding<devicehaldynlib::DeviceHAL> device_;
    std::string deviceDescription_;

    // Guarded by calibrationMutex_.
    mutable std::mutex calibrationMutex_;
    TemperatureCache temperatures_;
    PartitionChangeCache changeCache_;
    std::string calibrationDigest_;
    CalibrationTimes calibrationTimes_;
    std::vector<PortCalibrationEntry> portCalibrations_;

    // Guarded by the item's mutex (refresh and the firmware operation).
    std::string firmwareRevision_;

    const bool portListEnabled_ = true;
    qvjsonconfig::SynchronizedConfiguration& configuration_;
    bool simulated_ = false;
    std::int32_t slot_ = -1;
    RuntimeFeatureToggles toggles_;
    std::unique_ptr<CalibrationInfoAccessorV2> calibrationV2_;
};

}  // namespace OrvelVudEVIExpert

#endif
