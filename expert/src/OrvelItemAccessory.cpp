/*
 * Exposes an accessory's properties and calibration data to the item framework, and creates,
 * validates and deletes simulated accessory entries in the JSON configuration. The accessory loads
 * the hardware library once, then opens a platform session or device and data-access sessions for
 * each call. Calibration reads and writes go through a CalibrationInfoAccessor over a fresh data
 * session, share changeCache_, and run under calibrationMutex_. Simulated accessories never open
 * sessions for property reads; they get fixed values or the current time. The fill methods report
 * whether a kept value changed. validateChanges checks the calibration credential that
 * applyChanges checks again before writing timestamps.
 */
#include <orvelexpert/OrvelItemAccessory.h>
#include <orvelexpert/PropertyTags.h>

#include <orvelexpert/SimAccessoryConfiguration.h>
#include <orvelexpert/SimulatedAccessories.h>
#include <orvelexpert/nUtils.h>

#include <qvapal/status.h>
#include <qvcmn/guid.h>
#include <qvcmn/unicode.h>
#include <qverr/exception.h>
#include <qvjsonconfig/SimplePolicy.h>
#include <qvjsonlh/CppJson.h>
#include <qvjsonlh/cJSONUtils.h>
#include <vudevicpp/hresultexception.h>
#include <vudevicpp/item.h>
#include <vudevicpp/propertybag.h>

#include <cjson/cJSON.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <exception>
#include <optional>
#include <utility>

namespace OrvelVudEVIExpert {

namespace {

constexpr char kUnit[] = "source/qvOrvelVudEVIExpert/OrvelItemAccessory";

// Exceptions raised through at() carry this unit name, the number given and the component name as
// their error location.
constexpr vudevicpp::ErrorLocation at(std::int32_t line) { return {kUnit, line, qvapal::kComponentName}; }

// The names an accessory gives the tags whose meaning depends on the item.
constexpr std::uint32_t kTagResourceName = kTagAliasOrResourceName;
constexpr std::uint32_t kTagParent = kTagParentOrChassis;
constexpr std::uint32_t kTagSlot = kTagSlotOrPort;

// Only these tags are reported as slow to update; getAttributeUpdateMode gives every other tag the
// on-refresh mode.
constexpr std::uint32_t kSlowTags[] = {kTagTemperature,         kTagDigest,   kTagLastCalibration,
                                       kTagCalibrationDue,      kTagCalibrationInterval,
                                       kTagPortTime,            kTagPortValue, kTagPortNames};

// The first constant is the partition fillPortProperties reads its connected-heads JSON text from.
// The second is the product id for which setBaseProperties adds a port layout text.
constexpr std::uint32_t kPortJsonPartition = 0x100A0;
constexpr std::uint32_t kHeadPortLayoutId = 0x4E07;

// A failed Remove becomes an exception, reported at the property bag's set location.
void removeTag(const vudevicpp::PropertyBagHandle& bag, std::uint32_t tag) {
    vudevicpp::throwIfFailed(bag->Remove(tag),
                             vudevicpp::PropertyBagHandle::location(vudevicpp::PropertyBagHandle::kLineSet));
}

// The JSON text the device and calibration sessions of an accessory are
// opened with.
std::string describeDevice(const std::string& interfacePath, const std::string& resourceName,
                           std::uint32_t productId) {
    // The product id goes into the description as decimal text. Sixteen bytes holds the longest
    // 32-bit value, ten digits, plus the terminator.
    char pid[16];
    std::snprintf(pid, sizeof pid, "%u", productId);
    qvjsonlh::CppJson description(qvjsonlh::createObject());
    qvjsonlh::addMember(description.get(), "deviceInterfacePath", qvjsonlh::createString(interfacePath));
    qvjsonlh::addMember(description.get(), "resourceName", qvjsonlh::createString(resourceName));
    qvjsonlh::addMember(description.get(), "pid", qvjsonlh::createString(pid));
    return qvjsonlh::printFormatted(description.get());
}

// The variant is the part number read in setBaseProperties. A value of -1 (the read failed) or any
// unlisted value gives nullptr, and then no layout text is written.
const char* portLayout(std::int32_t variant) {
    switch (variant) {
        case 0:
            return "Direct TRX (0 - 1)";
        case 1:
            return "Switched TRX (0 - 7), Direct TRX (8)";
        case 2:
            return "Switched TRX (0 - 15)";
        default:
            return nullptr;
    }
}

// Elements lacking either string member are skipped. A match needs both Serial and Resource Name
// equal in the same element, so an empty array yields false.
bool namesHead(const cJSON* heads, const std::string& serial, const std::string& resourceName) {
    const cJSON* element = nullptr;
    cJSON_ArrayForEach(element, heads) {
        const cJSON* s = cJSON_GetObjectItemCaseSensitive(element, "Serial");
        const cJSON* r = cJSON_GetObjectItemCaseSensitive(element, "Resource Name");
        if (cJSON_IsString(s) && cJSON_IsString(r) && serial == s->valuestring && resourceName == r->valuestring) {
            return true;
        }
    }
    return false;
}

}  // namespace

void* loadHardwareLibrary() {
    qverr::ThrowingStatus status;
    return haldynlib::loadLibrary(status);
}

bool operator==(const PortCalibrationEntry& a, const PortCalibrationEntry& b) noexcept {
    return a.name == b.name && a.time == b.time && a.value == b.value;
}

// Stale indexed tags are removed first. With a stored count of 3 and a new list of 1, indices 1
// and 2 lose their name, time and value, then the count becomes 1 and index 0 is rewritten. A bag
// with no count tag counts as 0.
void writeCalibrationPortList(const std::vector<PortCalibrationEntry>& list,
                              const vudevicpp::PropertyBagHandle& bag) {
    const auto count = static_cast<std::int32_t>(list.size());
    const std::int32_t old = hasTag(bag.get(), kTagPortCount) ? bag.getInt(kTagPortCount) : 0;
    for (std::int32_t i = count; i < old; ++i) {
        const auto index = static_cast<std::uint32_t>(i);
        removeTag(bag, kTagPortName + index);
        removeTag(bag, kTagPortTime + index);
        removeTag(bag, kTagPortValue + index);
    }
    bag.setInt(kTagPortCount, count);
    for (std::uint32_t i = 0; i < list.size(); ++i) {
        bag.setIndexedString(list[i].name, i);
        bag.setTimestamp(kTagPortTime + i, list[i].time);
        bag.setDouble(kTagPortValue + i, list[i].value);
    }
}

vudevicpp::PropertyBagHandle newPropertyBag() {
    return vudevicpp::PropertyBagHandle::attach(CkzDynamicPropertyBagObject::CreateInstance());
}

// Only S_OK counts as present, so any failure code reads as an absent tag.
bool hasTag(IkzSysPropertyBag4* bag, std::uint32_t tag) { return bag->HasTag(tag) == S_OK; }

// Without a credential tag the result is empty text, and the credential check then runs with an
// empty credential.
CalInfoAccessor::WipedText changeCredential(IkzSysPropertyBag4* changes) {
    return CalInfoAccessor::WipedText{hasTag(changes, kTagCredential)
                                          ? vudevicpp::PropertyBagHandle(changes).getSecretString(kTagCredential)
                                          : std::string()};
}

// A failed read throws, reported at the property bag's get location. Otherwise the seconds and
// fraction become an AbsTime unchanged.
qv::cmn::AbsTime readTimestamp(IkzSysPropertyBag4* bag, std::uint32_t tag) {
    kzSysAttrTimestampUTC value{};
    vudevicpp::throwIfFailed(bag->GetTimestamp(tag, &value),
                             vudevicpp::PropertyBagHandle::location(vudevicpp::PropertyBagHandle::kLineGet));
    return qv::cmn::AbsTime(value.seconds, value.fraction);
}

// std::time counts from the Unix epoch. Adding kUnixEpochSeconds moves the count onto AbsTime's
// epoch, and the fraction is zero so the result is whole seconds.
qv::cmn::AbsTime nowWholeSeconds() {
    const auto unixSeconds = static_cast<std::int64_t>(std::time(nullptr));
    return qv::cmn::AbsTime(unixSeconds + qv::cmn::AbsTime::kUnixEpochSeconds, 0);
}

// The interval of 12 matches the one-year due date, because fillCalibrationTimes treats the
// interval as months.
void fillSimulatedCalibrationTimes(const vudevicpp::PropertyBagHandle& bag, qv::cmn::AbsTime now) {
    bag.setTimestamp(kTagLastCalibration, now);
    bag.setTimestamp(kTagCalibrationDue, qv::cmn::AbsTime(now.seconds() + kSecondsPerYear, 0));
    bag.setInt(kTagCalibrationInterval, 12);
}

// setBaseProperties writes these same fixed values into every accessory's bag before its
// item-specific ones.
void writeSharedIdentity(const vudevicpp::PropertyBagHandle& bag) {
    bag.setBool(0x1001000, true);
    bag.setUInt(0x1037000, 0x180000);
    bag.setString(0x101E000, "qv-orvel");
    bag.setInt(0x102A000, 0x401E847F);
    bag.setInt(0x1023000, 1);
    bag.setInt(0x101C000, 1);
    bag.setString(0x1004000, "Tavrix");
    bag.setUInt(0x1003000, 0x7F3A);
    bag.setBool(0x1008000, true);
}

// Each of the three fields is compared and copied on its own. The result is true if any one
// differed, so the caller learns of any change in a single call.
bool keepCalibrationTimes(const CalibrationTimes& read, CalibrationTimes& kept) noexcept {
    bool changed = false;
    if (read.last != kept.last) {
        kept.last = read.last;
        changed = true;
    }
    if (read.due != kept.due) {
        kept.due = read.due;
        changed = true;
    }
    if (read.interval != kept.interval) {
        kept.interval = read.interval;
        changed = true;
    }
    return changed;
}

void writeCalibrationTimes(const CalibrationTimes& times, const vudevicpp::PropertyBagHandle& bag) {
    bag.setTimestamp(kTagLastCalibration, times.last);
    bag.setTimestamp(kTagCalibrationDue, times.due);
    bag.setInt(kTagCalibrationInterval, times.interval);
}

// Returns false without touching the bag when no calibration time is stored. Otherwise it writes
// all three times and returns whether they differ from kept.
bool fillCalibrationTimes(CalibrationInfoAccessor& accessor, PartitionChangeCache& changeCache,
                          const std::string& resourceName, std::int32_t location, CalibrationTimes& kept,
                          const vudevicpp::PropertyBagHandle& bag) {
    // The change-cache entry for the partition is saved before reading, because the accessor may
    // update it during a read that later fails.
    const auto cached = changeCache.find(kCalibrationInfoPartitionId);
    const std::optional<std::uint32_t> before =
        cached != changeCache.end() ? std::optional<std::uint32_t>(cached->second) : std::nullopt;
    try {
        CalibrationTimes read;
        if (!accessor.getCalibrationTime(kCalibrationInfoPartitionId, read.last, read.interval, resourceName,
                                         location)) {
            return false;
        }
        bool stored = false;
        try {
            stored = accessor.getCalibrationInfoTime(read.due, resourceName, location);
        } catch (const std::exception&) {
            // No readable due-date record (a group without one fails as truncated data).
        }
        // Without a stored due date it is derived. A last calibration of 1 March with an interval
        // of 12 gives 1 March of the next year.
        if (!stored) read.due = qv::cmn::AbsTime::addMonths(read.last, read.interval);
        writeCalibrationTimes(read, bag);
        return keepCalibrationTimes(read, kept);
    } catch (...) {
        // Any failure puts the cache entry back as it was, or removes it if there was none, before
        // rethrowing. A failed read therefore leaves no half-updated cache.
        if (before) {
            changeCache[kCalibrationInfoPartitionId] = *before;
        } else {
            changeCache.erase(kCalibrationInfoPartitionId);
        }
        throw;
    }
}

// Returns true only when the newly computed digest differs from kept. If computing fails, nothing
// is written and the result is false.
bool keepCalibrationDigest(CalibrationInfoAccessor& accessor, const std::string& resourceName,
                           std::int32_t location, std::string& kept,
                           const vudevicpp::PropertyBagHandle& bag) {
    bool changed = false;
    try {
        std::string digest;
        accessor.computeCalibrationDigest(kCalibrationInfoPartitionId, digest, resourceName, location);
        if (digest != kept) {
            kept = digest;
            changed = true;
        }
        // The bag receives the digest even when it is unchanged, so every request is answered.
        bag.setString(kTagDigest, kept);
    } catch (const std::exception&) {
    }
    return changed;
}

// A reading counts only if it is valid and not older than the last calibration. Each counted
// reading adds an entry and writes its name to consecutive port-name tags.
std::vector<PortCalibrationEntry> portCalibrationEntries(const CalibrationInfoAccessorV2::ConfigReading& in,
                                                         const CalibrationInfoAccessorV2::ConfigReading& out,
                                                         const qv::cmn::AbsTime& lastCalibration,
                                                         const char* inName, const char* outName,
                                                         const vudevicpp::PropertyBagHandle& bag) {
    const bool inCounts = in.valid && !(in.timeStamp < lastCalibration);
    const bool outCounts = out.valid && !(out.timeStamp < lastCalibration);
    // Both entries share one time: the output reading's time when it counts, otherwise the input
    // reading's time.
    const qv::cmn::AbsTime entryTime = outCounts ? out.timeStamp : in.timeStamp;
    std::vector<PortCalibrationEntry> list;
    if (inCounts) {
        list.push_back({inName, entryTime, in.value});
        bag.setString(kTagPortNames, inName);
    }
    if (outCounts) {
        list.push_back({outName, entryTime, out.value});
        bag.setString(kTagPortNames + 1, outName);
    }
    // With neither reading counted, the list still has one entry: the unknown port name, a default
    // time and NaN.
    if (list.empty()) list.push_back({kUnknownPortName, qv::cmn::AbsTime(), std::nan("")});
    return list;
}

// The device session and the data-access session over it, closed in reverse.
struct OrvelItemAccessory::Sessions {
    std::unique_ptr<devicehal::DeviceHALProxy> device;
    std::unique_ptr<dataaccesshal::DataAccessHALProxy> dataAccess;
    // The data-access session is created over the device session, so it is released first and the
    // device session is destroyed afterwards.
    ~Sessions() { dataAccess.reset(); }
};

// The hardware library is loaded once here. The platform, device and data-access objects all build
// on it, and every later session is opened from them.
OrvelItemAccessory::OrvelItemAccessory(std::string itemName, std::string resourceName, std::string parentItemName,
                                       std::uint32_t descriptorProductId, std::string interfacePath,
                                       qvjsonconfig::SynchronizedConfiguration& configuration)
    : itemName_(std::move(itemName)),
      resourceName_(std::move(resourceName)),
      parentItemName_(std::move(parentItemName)),
      interfacePath_(std::move(interfacePath)),
      library_(loadHardwareLibrary()),
      platform_(library_),
      dataAccess_(library_),
      device_(library_),
      deviceDescription_(describeDevice(interfacePath_, resourceName_, descriptorProductId)),
      configuration_(configuration) {
    {
        // The braces end the snapshot's lifetime right after the stored attributes are read.
        // Without an entry for this item, simulated_ and slot_ keep their defaults.
        const auto data = configuration_.snapshot();
        if (const qvjsonconfig::DeviceEntry* entry = data->findEntry(itemName_)) {
            const cJSON* stored = entry->attributes(qvjsonconfig::kStoredAttributes);
            simulated_ = qvjsonlh::getBool(qvjsonlh::getMember(stored, "simulated"));
            slot_ = qvjsonlh::getInt32Member(stored, "pxi_slot_number");
        }
    }
    // Created in the body because it needs device_, dataAccess_ and deviceDescription_ fully
    // constructed.
    calibrationV2_ = std::make_unique<CalibrationInfoAccessorV2>(device_, dataAccess_, deviceDescription_,
                                                                 interfacePath_);
}

OrvelItemAccessory::~OrvelItemAccessory() = default;

// Linear scan over the eight slow tags; any tag not listed, including unknown ones, gets the
// on-refresh mode.
std::int32_t OrvelItemAccessory::getAttributeUpdateMode(std::uint32_t tag) {
    for (std::uint32_t slow : kSlowTags) {
        if (slow == tag) return vudevicpp::kAttributeUpdateSlow;
    }
    return vudevicpp::kAttributeUpdateOnRefresh;
}

std::unique_ptr<rfplat::RFPlatProxy> OrvelItemAccessory::openPlatformSession() const {
    return newRFPlatProxy(platform_, interfacePath_.c_str(), "");
}

// The device session is opened first because the data-access session is created on top of it. If
// either open throws, the partially built Sessions is released.
std::unique_ptr<OrvelItemAccessory::Sessions> OrvelItemAccessory::openDataSessions() const {
    auto sessions = std::make_unique<Sessions>();
    sessions->device = newDeviceHALProxy(device_, deviceDescription_.c_str(), "none");
    sessions->dataAccess = newDataAccessHALProxy(dataAccess_, *sessions->device, interfacePath_.c_str());
    return sessions;
}

void OrvelItemAccessory::setBaseProperties(const vudevicpp::PropertyBagHandle& bag) {
    bag.setString(0x101D000, itemName_);
    bag.setString(0x101F000, resourceName_);
    writeSharedIdentity(bag);
    bag.setUInt(0x1002000, 13);
    bag.setString(0x100A000, parentItemName_);
    bag.setInt(0x1024000, 1);
    bag.setDouble(0x1067000, 79.0);
    bag.setDouble(0x1066000, 0.0);
    bag.setBool(0x1020000, true);
    bag.setBool(0x1014000, true);
    bag.setBool(0x106B000, true);
    bag.setBool(0x1009000, simulated_);
    bag.setUInt(0x1086000, 1);

    std::string revision;
    std::int32_t variant = 0;
    if (simulated_) {
        // The bag must already hold the model tag. A simulated accessory gets revision "C" for a
        // simulated radio head model and "B" otherwise, with variant 0.
        revision = isSimulatedRadioHeadModel(bag.getString(kTagModel)) ? "C" : "B";
    } else {
        try {
            const auto session = openPlatformSession();
            revision = session->getModuleRev(resourceName_.c_str());
            // If the part-number read throws, the revision read just before it is kept and the
            // variant becomes -1.
            variant = static_cast<std::int32_t>(session->getModulePartNumber(resourceName_.c_str(), 1));
        } catch (const std::exception&) {
            variant = -1;
        }
    }
    bag.setString(0x1075000, revision);
    bag.setInt(0x12020000, variant);
    // The layout text is written only for the head product id with a known variant, so a failed
    // part-number read never produces one.
    if (bag.getUInt(kTagProductId) == kHeadPortLayoutId) {
        if (const char* layout = portLayout(variant)) bag.setString(0x12021000, layout);
    }
    updateFirmwareRevision(bag);
}

// Does nothing for simulated accessories or without an interface path. A session or read failure
// is swallowed and leaves the bag's firmware tag untouched.
void OrvelItemAccessory::updateFirmwareRevision(const vudevicpp::PropertyBagHandle& bag) {
    if (simulated_) return;
    try {
        if (interfacePath_.empty()) return;
        const auto session = openPlatformSession();
        std::string revision = session->getFirmwareRev("", resourceName_.c_str());
        if (revision != firmwareRevision_) firmwareRevision_ = std::move(revision);
        bag.setString(kTagFirmwareRevision, firmwareRevision_);
    } catch (const std::exception&) {
    }
}

// Writes fixed values only, with no sessions. Asking for value or names writes both. Asking for
// any calibration tag rewrites all three times with the current second.
void OrvelItemAccessory::writeSimulatedValues(const std::vector<std::uint32_t>& tags,
                                              const vudevicpp::PropertyBagHandle& bag) {
    for (std::uint32_t tag : tags) {
        switch (tag) {
            case kTagPortTime:
                bag.setTimestamp(kTagPortTime, nowWholeSeconds());
                break;
            case kTagPortValue:
            case kTagPortNames:
                bag.setDouble(kTagPortValue, 50.0);
                bag.setString(kTagPortNames, "RF In");
                break;
            case kTagLastCalibration:
            case kTagCalibrationDue:
            case kTagCalibrationInterval:
                fillSimulatedCalibrationTimes(bag, nowWholeSeconds());
                break;
            case kTagTemperature:
                bag.setDouble(kTagTemperature, 50.0);
                break;
            default:
                break;
        }
    }
}

// Returns true only when the digest or the calibration times changed; a temperature reading never
// counts as a change. Simulated accessories, a missing interface path or a session that fails to
// open return false and read nothing.
bool OrvelItemAccessory::fillPropertyBag(const std::vector<std::uint32_t>& tags,
                                         const vudevicpp::PropertyBagHandle& bag) {
    std::lock_guard<std::mutex> lock(calibrationMutex_);
    if (simulated_) {
        writeSimulatedValues(tags, bag);
        return false;
    }
    if (interfacePath_.empty()) return false;
    std::unique_ptr<Sessions> sessions;
    try {
        sessions = openDataSessions();
    } catch (const std::exception&) {
        return false;
    }
    CalibrationInfoAccessor accessor(*sessions->dataAccess, changeCache_);

    bool changed = false;
    bool wantTimes = false;
    bool wantTemperature = false;
    // The loop only gathers requests, so the times are read once even when all three calibration
    // tags are asked for. The digest, by contrast, is computed each time its tag appears.
    for (std::uint32_t tag : tags) {
        switch (tag) {
            case kTagLastCalibration:
            case kTagCalibrationDue:
            case kTagCalibrationInterval:
                wantTimes = true;
                break;
            case kTagTemperature:
                wantTemperature = true;
                break;
            case kTagDigest:
                if (keepCalibrationDigest(accessor, resourceName_, 0, calibrationDigest_, bag)) {
                    changed = true;
                }
                break;
            default:
                break;
        }
    }
    if (wantTemperature) {
        try {
            const auto session = openPlatformSession();
            const double reading = temperatures_.getReading(*session, resourceName_);
            bag.setDoubleList({reading});
        } catch (const std::exception&) {
        }
    }
    if (wantTimes) {
        try {
            // A failure while reading times loses only the times. The digest and temperature
            // already written stay in the bag.
            if (fillCalibrationTimes(accessor, changeCache_, resourceName_, 0, calibrationTimes_, bag)) changed = true;
        } catch (const std::exception&) {
        }
    }
    return changed;
}

// Reads port calibration only when a port tag is requested, the partition's JSON names this item
// as a connected head, and both wideband configurations can be read. The return value reports
// whether the kept port list changed.
bool OrvelItemAccessory::fillPortProperties(const std::vector<std::uint32_t>& tags,
                                            const vudevicpp::PropertyBagHandle& bag,
                                            CalibrationInfoAccessorV2::DataRef rfIn,
                                            CalibrationInfoAccessorV2::DataRef rfOut) {
    std::lock_guard<std::mutex> lock(calibrationMutex_);
    bool result = false;
    try {
        if (interfacePath_.empty()) return false;
        const auto sessions = openDataSessions();
        CalibrationInfoAccessor accessor(*sessions->dataAccess, changeCache_);
        bool asked = false;
        for (std::uint32_t tag : tags) {
            asked = asked || tag == kTagPortNames || tag == kTagPortName || tag == kTagPortTime ||
                    tag == kTagPortValue;
        }
        // The sessions above are already open at this point, so a call without port tags still
        // pays for opening them.
        if (!asked) return false;

        std::string text;
        if (!calibrationV2_->readJsonTextOf(makeDataRef(kPortJsonPartition, 0, 4), "", 1,
                                            text)) {
            return false;
        }
        const qvjsonlh::CppJson json(text);
        const cJSON* heads = qvjsonlh::getMember(json.get(), "ConnectedHeads");
        // The serial and resource name come from the bag, so the base properties must already be
        // set for a head to match.
        if (!cJSON_IsArray(heads) || !namesHead(heads, bag.getString(kTagSerial), bag.getString(kTagResourceName))) {
            return false;
        }

        CalibrationInfoAccessorV2::ConfigReading in;
        CalibrationInfoAccessorV2::ConfigReading out;
        if (!calibrationV2_->readConfigPair(CalibrationInfoAccessorV2::kWidebandEqConfig, rfIn, rfOut, in, out, "",
                                            1)) {
            return false;
        }
        result = true;
        const std::vector<PortCalibrationEntry> list =
            portCalibrationEntries(in, out, calibrationTimes_.last, "RF In", "RF Out", bag);

        const bool changed = list != portCalibrations_;
        if (changed) portCalibrations_ = list;
        result = changed;
        // The indexed port list is written only when portListEnabled_ is set. The entry count is
        // written in any case.
        if (portListEnabled_) writeCalibrationPortList(portCalibrations_, bag);
        bag.setUInt(kTagPortEntries, static_cast<std::uint32_t>(list.size()));
        return changed;
    } catch (const std::exception&) {
        return result;
    }
}

// ---- changes and diagnostics -------------------------------------------------

void OrvelItemAccessory::validateChanges(IkzSysPropertyBag4* changes, const std::vector<std::uint32_t>& tags,
                                         std::set<std::uint32_t>& accepted) {
    // Only last calibration, due date and credential tags are checked; others are ignored and
    // never accepted. Simulated accessories accept them without a check.
    std::lock_guard<std::mutex> lock(calibrationMutex_);
    for (std::uint32_t tag : tags) {
        if (tag != kTagLastCalibration && tag != kTagCalibrationDue && tag != kTagCredential) continue;
        const CalInfoAccessor::WipedText credential = changeCredential(changes);
        if (simulated_) {
            accepted.insert(tag);
            continue;
        }
        bool passed = false;
        try {
            const auto sessions = openDataSessions();
            CalibrationInfoAccessor accessor(*sessions->dataAccess, changeCache_);
            // The empty descriptor, as stored devices expect for this check.
            passed = accessor.checkCalibrationCredential(kCalibrationInfoPartitionId, credential.text, "", 0);
        } catch (const std::exception&) {
            // If the session or the check itself fails, the tag is neither accepted nor rejected,
            // and validation continues with the next tag.
            continue;
        }
        // A credential that is readable but wrong rejects the whole request at once.
        if (!passed) throw vudevicpp::InvCalCredentialsException(at(720));
        accepted.insert(tag);
    }
}

// Writes the last calibration time and, for non-simulated accessories, the due date. The
// credential is checked once, before the first write.
void OrvelItemAccessory::applyChanges(IkzSysPropertyBag4* changes, const std::vector<std::uint32_t>& tags) {
    std::lock_guard<std::mutex> lock(calibrationMutex_);
    bool credentialChecked = false;
    std::exception_ptr firstFailure;
    for (std::uint32_t tag : tags) {
        const bool last = tag == kTagLastCalibration;
        const bool due = tag == kTagCalibrationDue && !simulated_;
        if (!last && !due) continue;
        // Read outside the try block, so an unreadable timestamp escapes at once instead of being
        // deferred.
        const qv::cmn::AbsTime time = readTimestamp(changes, tag);
        try {
            const auto sessions = openDataSessions();
            CalibrationInfoAccessor accessor(*sessions->dataAccess, changeCache_);
            // Credential failures propagate immediately. Other write failures are recorded, the
            // remaining tags are still written, and the first recorded failure is rethrown after
            // the loop.
            if (!simulated_ && !credentialChecked) {
                // Applying alone must not bypass the credential validation asks for.
                const CalInfoAccessor::WipedText credential = changeCredential(changes);
                if (!accessor.checkCalibrationCredential(kCalibrationInfoPartitionId, credential.text, "", 0)) {
                    throw vudevicpp::InvCalCredentialsException(at(720));
                }
                credentialChecked = true;
            }
            const bool written = last ? accessor.setCalibrationTime(kCalibrationInfoPartitionId, time, resourceName_, 0)
                                      : accessor.setCalibrationInfoTime(time, resourceName_, 0);
            // A partition without a usable calibration group takes nothing.
            if (!written) throw vudevicpp::FailException(at(__LINE__));
        } catch (const vudevicpp::InvCalCredentialsException&) {
            throw;
        } catch (const std::exception&) {
            // A simulated accessory has no flash to write: its attempt stays silent.
            if (!simulated_ && !firstFailure) firstFailure = std::current_exception();
        }
    }
    if (firstFailure) std::rethrow_exception(firstFailure);
}

// A simulated accessory returns before the mode is checked, so it accepts any mode. Only mode 0
// reaches the hardware self-test.
void OrvelItemAccessory::selfTest(std::int32_t mode) {
    if (simulated_) return;
    if (mode != 0) throw vudevicpp::InvalidModeException(at(823));
    const auto session = openPlatformSession();
    session->selfTest(resourceName_.c_str());
}

// The view is opened with this accessory's configuration as observer, so that configuration sees
// the removal once it is saved.
void OrvelItemAccessory::removeOwnEntry(const char* ownModel) {
    const auto view = SimAccessoryConfiguration::open(ownModel, &configuration_);
    view->data().removeEntry(itemName_);
    view->save();
}

// Mode 0 refuses when dependents exist, 1 deletes the dependents and then itself, 2 deletes itself
// regardless, -1 only checks, and any other mode throws.
void OrvelItemAccessory::deleteItem(const char* ownModel, const char* dependentModel, std::int32_t mode,
                                    bool& dependentsDeleted) {
    std::set<std::string> dependents;
    // Dependents are looked up for every mode, including mode 2, which ignores the result.
    const bool hasDependents = loadSimulatedAccessories(itemName_, dependentModel, dependents);
    switch (mode) {
        case 0:
            if (hasDependents) throw vudevicpp::NameHasDependenciesException(at(959));
            removeOwnEntry(ownModel);
            break;
        case 1:
            if (hasDependents) {
                // The dependents live in another model's file: this accessory's
                // configuration must not be handed that file's data. That file's own
                // configuration reloads it when its directory changes.
                const auto view = SimAccessoryConfiguration::open(dependentModel, nullptr);
                // dependentsDeleted is set only when at least one dependent is removed, and is
                // never cleared here.
                for (const std::string& token : dependents) {
                    view->data().removeEntry(token);
                    dependentsDeleted = true;
                }
                view->save();
            }
            removeOwnEntry(ownModel);
            break;
        case 2:
            removeOwnEntry(ownModel);
            break;
        case -1:
            if (hasDependents) throw vudevicpp::NameHasDependenciesException(at(927));
            break;
        default:
            throw vudevicpp::InvalidModeException(at(970));
    }
}

// These operations are unsupported and throw on every call.
void OrvelItemAccessory::rename() { throw vudevicpp::NotImplException(at(672)); }
void OrvelItemAccessory::reset() { throw vudevicpp::NotImplException(at(800)); }
void OrvelItemAccessory::selfCalibrate() { throw vudevicpp::NotImplException(at(834)); }
void OrvelItemAccessory::getExportableTags() { throw vudevicpp::NotImplException(at(843)); }

// The parent must name an entry in the simulated configuration; a missing parent tag is checked as
// an empty name. The slot must be zero or more.
void OrvelItemAccessory::validateNewAccessory(
    IkzSysPropertyBag4* request, const qvjsonconfig::SynchronizedConfigurationInterface& parentConfiguration,
    std::set<std::uint32_t>& accepted) {
    const vudevicpp::PropertyBagHandle bag(request);
    const std::string parent = hasTag(request, kTagParent) ? bag.getString(kTagParent) : std::string();
    if (!isNameInSimulatedConfiguration(parent, parentConfiguration)) {
        throw vudevicpp::ValidationValueException(at(851));
    }
    // The parent is accepted before the slot is checked, so a rejected slot still leaves the
    // parent in accepted.
    accepted.insert(kTagParent);
    if (bag.getInt(kTagSlot) < 0) throw vudevicpp::ValidationValueException(at(858));
    accepted.insert(kTagSlot);
}

// Returns a fresh GUID token as the new entry's key, after the policy confirms the entry can be
// added. The chosen name is returned through alias.
std::string OrvelItemAccessory::createSimulated(const std::string& model,
                                                qvjsonconfig::SynchronizedConfiguration& observer,
                                                IkzSysPropertyBag4* request,
                                                const qvjsonconfig::SynchronizedConfigurationInterface& naming,
                                                std::string& alias) {
    const vudevicpp::PropertyBagHandle bag(request);
    qv::cmn::WideString wide;
    qv::cmn::Guid::generate().toString(wide);
    // The buffer is sized to the exact UTF-8 length of the wide GUID text, so the conversion fills
    // it without a terminator.
    std::string token(qv::cmn::utf8LengthOfWide(wide.c_str()), '\0');
    qv::cmn::wideToUtf8(wide.c_str(), wide.c_str() + wide.size(), &token[0], &token[0] + token.size());

    const bool simulated = bag.getBool(kTagSimulated);
    const std::string parent = bag.getString(kTagParent);
    const std::int32_t slot = bag.getInt(kTagSlot);
    std::string name = hasTag(request, kTagResourceName) ? bag.getString(kTagResourceName) : std::string();
    // A missing or empty resource name is replaced by one derived from the model, slot and parent,
    // using naming to choose it.
    if (name.empty()) name = makeSimulatedAccessoryName(model, slot, parent, naming);

    qvjsonlh::CppJson stored(qvjsonlh::createObject());
    qvjsonlh::addMember(stored.get(), "simulated", qvjsonlh::createBool(simulated));
    qvjsonlh::addMember(stored.get(), "parentItemName", qvjsonlh::createString(parent));
    qvjsonlh::addMember(stored.get(), "pxi_slot_number", qvjsonlh::createInt32(slot));
    qvjsonlh::addMember(stored.get(), "alias", qvjsonlh::createString(name));
    qvjsonlh::addMember(stored.get(), "subsystem_id",
                        qvjsonlh::createUInt32(nUtils::productIdFromModelName(model.c_str())));
    qvjsonlh::CppJson runtime(qvjsonlh::createObject());
    qvjsonlh::addMember(runtime.get(), "is_present", qvjsonlh::createBool(true));

    const auto view = SimAccessoryConfiguration::open(model, &observer);
    const qvjsonconfig::SimplePolicy policy(1);
    if (!policy.canAdd(token, stored.get(), runtime.get(), view->data())) {
        throw vudevicpp::NameCollisionException(at(902));
    }
    // Ownership of the JSON moves to the entry only after the policy check, so a refused add still
    // frees both objects. alias is assigned only after a successful save.
    view->data().addEntry(token, stored.release(), runtime.release());
    view->save();
    // The caller stages the new accessory under the alias it was given.
    alias = name;
    return token;
}

}  // namespace OrvelVudEVIExpert
