// What the accessory items use of the calibration-information accessors:
// the calibration time, due time, interval, credential check and digest of
// the calibration-information partition over one data-access session, and
// the typed reads of the port calibration records.
//
// This is the narrow face the items are written against; it forwards to the
// accessors of the calibration layer.
#ifndef ORVELEXPERT_CALIBRATIONACCESS_H
#define ORVELEXPERT_CALIBRATIONACCESS_H

#include <dataaccesshal/DataAccessHALProxy.h>
#include <devicehal/DeviceHAL.h>
#include <qvcmn/abstime.h>

#include <cstdint>
#include <string>
#include <unordered_map>

namespace OrvelVudEVIExpert {

// The calibration-information partition (class 144, index 1).
constexpr std::uint32_t kCalibrationInfoPartitionId = 65680;

// The last change count read per partition id; owned by an item, shared by
// every accessor it builds.
using PartitionChangeCache = std::unordered_map<std::uint32_t, std::uint32_t>;

// Calibration information over one open data-access session.
class CalibrationInfoAccessor {
  public:
    CalibrationInfoAccessor(dataaccesshal::DataAccessHALProxy& proxy, PartitionChangeCache& changeCache);

    // 43 Base64 characters, or empty.
    void computeCalibrationDigest(std::uint32_t partitionId, std::string& digest, const std::string& descriptor,
                                  std::int32_t location);
    // True when fresh values were read (false: keep what you have).
    bool getCalibrationTime(std::uint32_t partitionId, qv::cmn::AbsTime& time, std::int32_t& intervalMonths,
                            const std::string& descriptor, std::int32_t location);
    bool getCalibrationInfoTime(qv::cmn::AbsTime& time, const std::string& descriptor, std::int32_t location);
    void setCalibrationTime(std::uint32_t partitionId, const qv::cmn::AbsTime& time, const std::string& descriptor,
                            std::int32_t location);
    void setCalibrationInfoTime(const qv::cmn::AbsTime& time, const std::string& descriptor, std::int32_t location);
    // Throws when the stored credential cannot be reached.
    bool checkCalibrationCredential(std::uint32_t partitionId, const std::string& credential,
                                    const std::string& descriptor, std::int32_t location);

  private:
    dataaccesshal::DataAccessHALProxy& proxy_;
    PartitionChangeCache& changeCache_;
};

// Typed calibration records read by reference, kept between calls.
class CalibrationInfoAccessorV2 {
  public:
    // Bits 0-31 partition, 32-47 UID type, 48-55 instance.
    using DataRef = std::uint64_t;
    static constexpr DataRef makeRef(std::uint32_t partition, std::uint16_t uidType, std::uint8_t instance) {
        return static_cast<DataRef>(partition) | static_cast<DataRef>(uidType) << 32 |
               static_cast<DataRef>(instance) << 48;
    }

    struct ConfigReading {
        bool valid = false;
        qv::cmn::AbsTime time;
        double value = 0.0;
        std::string text;
    };

    // The wideband-equalization configuration records.
    static constexpr std::int32_t kWidebandEqConfig = 0;

    CalibrationInfoAccessorV2(const devicehaldynlib::DeviceHAL& deviceTable,
                              const dataaccesshaldynlib::DataAccessHAL& dataAccessTable, std::string deviceText,
                              std::string dataAccessText);

    // Never throw: false when neither (or nothing) could be read.
    bool readConfigPair(std::int32_t kind, DataRef first, DataRef second, ConfigReading& firstReading,
                        ConfigReading& secondReading, const std::string& descriptor, std::int32_t location);
    bool readJsonTextOf(DataRef ref, const std::string& descriptor, std::int32_t location, std::string& text);

  private:
    const devicehaldynlib::DeviceHAL& deviceTable_;
    const dataaccesshaldynlib::DataAccessHAL& dataAccessTable_;
    std::string deviceText_;
    std::string dataAccessText_;
};

}  // namespace OrvelVudEVIExpert

#endif
