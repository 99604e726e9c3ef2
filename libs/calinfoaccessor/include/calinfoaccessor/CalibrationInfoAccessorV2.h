// Typed calibration records of a device read by a 64-bit record reference,
// through one record provider per partition, each reading through a
// DataAccessAdapter of its own. It never writes, keeps what it has read,
// and reads a partition again only when its change count moves, so an item
// holds one accessor for its whole life.
//
// A reference (DataRef) names one record: bits 0..31 the partition id,
// 32..47 the UID type, 48..55 the instance; 56..63 are not used.
// 0x00040000000100A0 is partition 0x000100A0, UID type 0, instance 4.
//
// Kinds of record read:
//   0  data type 52, wideband equalization configuration table: its float
//      and time stamp
//   1  data type 70, IQ wideband equalization calibration data: its float
//      and time stamp
//   2  data type 103, JSON text: its text up to the first NUL
//
// One thread at a time.
#ifndef CALINFOACCESSOR_CALIBRATIONINFOACCESSORV2_H
#define CALINFOACCESSOR_CALIBRATIONINFOACCESSORV2_H

#include <calinfoaccessor/DataAccessAdapter.h>

#include <teshdataserver/ConfigDataProvider.h>

#include <qvcmn/abstime.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace CalInfoAccessor {

class CalibrationInfoAccessorV2 {
public:
    using DataRef = std::uint64_t;

    enum ConfigKind : std::int32_t {
        kWidebandEqConfig = 0,
        kIqWidebandEqConfig = 1,
        kJsonText = 2,
    };

    // Filled by the readers; the caller initialises it.
    struct ConfigReading {
        bool valid = false;
        qv::cmn::AbsTime timeStamp;
        double value = 0.0;
        std::string text;
    };

    struct DataRefParts {
        std::uint32_t partitionId;
        std::uint16_t uidType;
        std::uint8_t instance;
    };
    static DataRefParts decode(DataRef ref) noexcept {
        return DataRefParts{static_cast<std::uint32_t>(ref), static_cast<std::uint16_t>(ref >> 32),
                            static_cast<std::uint8_t>(ref >> 48)};
    }

    // The bindings are not owned and must outlive the accessor; the texts
    // are the descriptors of the device and data-access sessions.
    CalibrationInfoAccessorV2(const DeviceBinding& deviceBinding, const DataAccessBinding& dataAccessBinding,
                              std::string deviceSessionText, std::string dataAccessSessionText);
    ~CalibrationInfoAccessorV2();

    CalibrationInfoAccessorV2(const CalibrationInfoAccessorV2&) = delete;
    CalibrationInfoAccessorV2& operator=(const CalibrationInfoAccessorV2&) = delete;

    bool hasProvider(std::uint32_t partitionId) const;
    // A new adapter and provider for the partition; a provider already
    // there is replaced.
    void addProvider(std::uint32_t partitionId, const std::string& deviceDescriptor, std::int32_t location);

    // The one record of that reference and type. No provider for the
    // partition: std::out_of_range; not exactly one record:
    // vudevicpp::FailException; what the provider throws passes on.
    std::shared_ptr<TeshDataServer::ConfigData> getConfigData(DataRef ref, TeshDataServer::ConfigDataType type);

    // valid, time stamp and value of kinds 0 and 1; only the text of kind 2
    // (valid untouched). A record of another class: kErrorSoftwareFault
    // "could not downcast data".
    void readWidebandEqConfig(DataRef ref, ConfigReading& out);
    void readIqWidebandEqConfig(DataRef ref, ConfigReading& out);
    void readJsonText(DataRef ref, ConfigReading& out);

    // The reader of that kind; false for any other kind (without touching
    // the device) and for every std::exception of the reader.
    bool readConfigOfKind(std::int32_t kind, DataRef ref, ConfigReading& out);
    // Makes sure both partitions have providers, reads both references in
    // order, and is true when at least one read succeeded. Never throws.
    bool readConfigPair(std::int32_t kind, DataRef first, DataRef second, ConfigReading& firstOut,
                        ConfigReading& secondOut, const std::string& deviceDescriptor, std::int32_t location);
    // The JSON text of the reference (empty when the read failed). Never
    // throws.
    bool readJsonTextOf(DataRef ref, const std::string& deviceDescriptor, std::int32_t location, std::string& text);

private:
    template <class Record, class Timed>
    void readTimedValue(DataRef ref, TeshDataServer::ConfigDataType type, ConfigReading& out, Timed&& timed);
    void ensureProvider(std::uint32_t partitionId, const std::string& deviceDescriptor, std::int32_t location);

    const DeviceBinding& deviceBinding_;
    const DataAccessBinding& dataAccessBinding_;
    const std::string deviceSessionText_;
    const std::string dataAccessSessionText_;
    // Declared before the providers, which read through them, so that they
    // go last.
    std::vector<std::unique_ptr<DataAccessAdapter>> adapters_;
    std::map<std::uint32_t, std::shared_ptr<TeshDataServer::SelectiveConfigDataProvider>> providers_;
};

}  // namespace CalInfoAccessor

#endif
