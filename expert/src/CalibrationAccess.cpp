// Stand-in forwarding for the calibration-information accessors until the
// calibration layer's accessors are wired in: every operation that would
// touch the partitions reports that the calibration data cannot be reached,
// which the items treat like an unreadable device.
#include <orvelexpert/CalibrationAccess.h>

#include <qvapal/status.h>
#include <qverr/exception.h>

#include <utility>

namespace OrvelVudEVIExpert {

namespace {

// Marked noreturn so that the bool-returning accessors below can end in this call without a return
// statement.
[[noreturn]] void unreachable() {
    throw qverr::Exception(qvapalerr_resourceNotFound,
                           qverr::SourceLocation{"source/qvOrvelVudEVIExpert/CalibrationAccess", 1,
                                                 "qvorvelvudeviexpert", "qvapalerr_resourceNotFound"});
}

}  // namespace

// Keeps proxy and changeCache by reference, so both must outlive this accessor.
CalibrationInfoAccessor::CalibrationInfoAccessor(dataaccesshal::DataAccessHALProxy& proxy,
                                                 PartitionChangeCache& changeCache)
    : proxy_(proxy), changeCache_(changeCache) {}

void CalibrationInfoAccessor::computeCalibrationDigest(std::uint32_t, std::string& digest, const std::string&,
                                                       std::int32_t) {
    // The digest is emptied before the throw, so a caller catching the error never sees an earlier
    // value.
    digest.clear();
    unreachable();
}

bool CalibrationInfoAccessor::getCalibrationTime(std::uint32_t, qv::cmn::AbsTime&, std::int32_t&,
                                                 const std::string&, std::int32_t) {
    unreachable();
}

bool CalibrationInfoAccessor::getCalibrationInfoTime(qv::cmn::AbsTime&, const std::string&, std::int32_t) {
    unreachable();
}

void CalibrationInfoAccessor::setCalibrationTime(std::uint32_t, const qv::cmn::AbsTime&, const std::string&,
                                                 std::int32_t) {
    unreachable();
}

void CalibrationInfoAccessor::setCalibrationInfoTime(const qv::cmn::AbsTime&, const std::string&, std::int32_t) {
    unreachable();
}

bool CalibrationInfoAccessor::checkCalibrationCredential(std::uint32_t, const std::string&, const std::string&,
                                                         std::int32_t) {
    unreachable();
}

CalibrationInfoAccessorV2::CalibrationInfoAccessorV2(const devicehaldynlib::DeviceHAL& deviceTable,
                                                     const dataaccesshaldynlib::DataAccessHAL& dataAccessTable,
                                                     std::string deviceText, std::string dataAccessText)
    : deviceTable_(deviceTable),
      dataAccessTable_(dataAccessTable),
      deviceText_(std::move(deviceText)),
      dataAccessText_(std::move(dataAccessText)) {}

// Reports no reading and leaves both readings untouched; callers must check the result before
// using them.
bool CalibrationInfoAccessorV2::readConfigPair(std::int32_t, DataRef, DataRef, ConfigReading&, ConfigReading&,
                                               const std::string&, std::int32_t) {
    return false;
}

// The text is emptied, so a caller ignoring the false result reads an empty string rather than
// stale text.
bool CalibrationInfoAccessorV2::readJsonTextOf(DataRef, const std::string&, std::int32_t, std::string& text) {
    text.clear();
    return false;
}

}  // namespace OrvelVudEVIExpert
