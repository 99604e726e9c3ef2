// Slow attributes of the IF-module item: the temperatures, calibration times,
// port calibrations and digest, read from the module only when the host asks
// for them (not at refresh), under the calibration mutex.
#include "t471XItemInternal.h"

#include <vudevicpp/propertybag.h>

#include <exception>

namespace OrvelVudEVIExpert {

using namespace t471XItemDetail;

namespace {

// Marks which tags of the IF-module item are slow and fills those tags into the item's property
// bag on demand. getAttributeUpdateMode marks the tags listed here as slow. fillPropertyBag,
// holding calibrationMutex_, either writes fixed values through fillSimulated or opens the
// module's data sessions and reads the groups in a fixed order: temperatures, times, then ports.
// The port step reads calibrationTimes_.last, which the times step fills. ports_,
// calibrationTimes_, digest_ and changeCache_ are members, so they outlive a single fill.
constexpr std::uint32_t kSlowTags[] = {kTagTemperature,     kTagSignalPath,          kTagDigest,
                                       kTagLastCalibration, kTagCalibrationDue,      kTagCalibrationInterval,
                                       kTagPortTime,        kTagPortValue,           kTagPortNames};

constexpr std::int32_t kFileLocation = 1;
constexpr CalInfoAccessor::CalibrationInfoAccessorV2::DataRef kIfInPort = 0x00E10101000600A0;
constexpr CalInfoAccessor::CalibrationInfoAccessorV2::DataRef kIfOutPort = 0x00CD0101000500A0;

}  // namespace

// A linear scan of the nine slow tags; any other tag, kTagPortName and kTagPortEntries included,
// is updated on refresh.
std::int32_t t471XItem::getAttributeUpdateMode(std::uint32_t tag) {
    for (std::uint32_t slow : kSlowTags) {
        if (slow == tag) return vudevicpp::kAttributeUpdateSlow;
    }
    return vudevicpp::kAttributeUpdateOnRefresh;
}

// Each tag rewrites its whole group, so several tags of one group only repeat the same writes, and
// the times group takes a fresh clock reading on each pass.
void t471XItem::fillSimulated(const std::vector<std::uint32_t>& tags) {
    const vudevicpp::PropertyBagHandle& bag = bag_;
    for (std::uint32_t tag : tags) {
        switch (tag) {
            case kTagPortTime:
            case kTagLastCalibration:
            case kTagCalibrationDue:
            case kTagCalibrationInterval: {
                const qv::cmn::AbsTime now = nowWholeSeconds();
                fillSimulatedCalibrationTimes(bag, now);
                bag.setTimestamp(kTagPortTime, now);
                break;
            }
            case kTagPortValue:
            case kTagTemperature:
            case kTagSignalPath:
            case kTagPortNames:
                // Index 0 of both lists is the in signal path and index 1 the out one, the same
                // order the hardware path writes.
                bag.setList(vudevicpp::bagtags::kDoubleList, std::vector<double>{64.0, 60.0});
                bag.setList(vudevicpp::bagtags::kStringList1065,
                            std::vector<std::string>{"RF In Signal Path", "RF Out Signal Path"});
                bag.setDouble(kTagPortValue, 64.0);
                bag.setString(kTagPortNames, "IF In");
                // A second port's value and name sit at the next tag, so two entries take
                // kTagPortValue and kTagPortValue + 1, matching the count of 2 below.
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
    // Held for the whole fill, the simulated path included, so fills never interleave their bag
    // writes or member updates.
    std::lock_guard<std::mutex> lock(calibrationMutex_);
    if (simulated_) {
        fillSimulated(tags);
        // The simulated fill reports false, like every other return in this method.
        return false;
    }
    if (interfacePath().empty()) return false;
    std::unique_ptr<DataSessions> sessions;
    try {
        // A failure to open the sessions is swallowed; the bag keeps its earlier values.
        sessions = openDataSessions();
    } catch (const std::exception&) {
        return false;
    }
    // The accessor borrows the data access session, so sessions must stay alive until the method
    // returns.
    CalInfoAccessor::CalibrationInfoAccessor accessor(*sessions->dataAccess, changeCache_);
    const vudevicpp::PropertyBagHandle& bag = bag_;

    // Tags are sorted into groups first, so each group is read at most once however many of its
    // tags are asked for.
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
                // Unlike the groups, the digest is read inside the loop, once per kTagDigest in
                // tags, and outside any try block.
                keepCalibrationDigest(accessor, "", kFlash, digest_, bag);
                break;
            default:
                break;
        }
    }
    if (temperatures) {
        try {
            const auto platform = openPlatformSession();
            // Both readings are taken before either list is written, so a failed second reading
            // leaves both lists as they were.
            const double rx = temperatures_.getReading(*platform, "rxSig");
            const double tx = temperatures_.getReading(*platform, "txSig");
            bag.setList(vudevicpp::bagtags::kDoubleList, std::vector<double>{rx, tx});
            bag.setList(vudevicpp::bagtags::kStringList1065,
                        std::vector<std::string>{"RF In Signal Path", "RF Out Signal Path"});
        } catch (const std::exception&) {
        }
    }
    // Times are read even when only port tags are asked, because the port step needs
    // calibrationTimes_.last to be current.
    if (times || ports) {
        try {
            fillCalibrationTimes(accessor, changeCache_, "", kFlash, calibrationTimes_, bag);
        } catch (const std::exception&) {
        }
    }
    if (ports) {
        try {
            CalInfoAccessor::CalibrationInfoAccessorV2::ConfigReading in, out;
            // When readConfigPair returns false, ports_ and every port tag keep their earlier
            // values.
            if (calibrationV2_->readConfigPair(CalInfoAccessor::CalibrationInfoAccessorV2::kWidebandEqConfig, kIfInPort,
                                               kIfOutPort, in, out, "", kFileLocation)) {
                const std::vector<PortCalibrationEntry> list =
                    portCalibrationEntries(in, out, calibrationTimes_.last, "IF In", "IF Out", bag);
                // No reading counts: the in port shows the unknown entry's name too.
                if (list.front().name == kUnknownPortName) bag.setString(kTagPortNames, kUnknownPortName);
                // ports_ is replaced only when the new list differs; either way it is then written
                // out in full.
                if (list != ports_) ports_ = list;
                writeCalibrationPortList(ports_, bag);
                bag.setUInt(kTagPortEntries, static_cast<std::uint32_t>(list.size()));
            }
        } catch (const std::exception&) {
        }
    }
    return false;
}

}  // namespace OrvelVudEVIExpert
