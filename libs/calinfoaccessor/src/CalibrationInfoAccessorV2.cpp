/*
 * Serves typed calibration records through one DataAccessAdapter and SelectiveConfigDataProvider
 * per partition, created on demand by ensureProvider or addProvider. getConfigData decodes a
 * reference into partition, UID type and instance and asks that partition's provider for exactly
 * one record; the typed readers downcast it and copy out float and time stamp, or text.
 * readConfigOfKind turns std::exception into false, and the two public wrappers, which also create
 * missing providers, turn anything but thread cancellation into false.
 */
#include <calinfoaccessor/CalibrationInfoAccessorV2.h>

#include <caldatac/equalization.h>
#include <caldatac/recordsGroup.h>
#include <vudevicpp/hresultexception.h>

#include <cxxabi.h>

namespace CalInfoAccessor {
namespace {

constexpr char kSourceFile[] = "source/shared/VudEviUtilities/CalibrationInfoAccessor/CalibrationInfoAccessorV2";
// Reported line of the FailException raised when a lookup does not yield exactly one record.
constexpr std::int32_t kNotOneRecordLine = 98;

constexpr TeshDataServer::ConfigDataType kWidebandEqConfigType{52};
constexpr TeshDataServer::ConfigDataType kIqWidebandEqConfigType{70};
constexpr TeshDataServer::ConfigDataType kJsonTextType{103};

}  // namespace

CalibrationInfoAccessorV2::CalibrationInfoAccessorV2(const DeviceBinding& deviceBinding,
                                                     const DataAccessBinding& dataAccessBinding,
                                                     std::string deviceSessionText, std::string dataAccessSessionText)
    : deviceBinding_(deviceBinding),
      dataAccessBinding_(dataAccessBinding),
      deviceSessionText_(std::move(deviceSessionText)),
      dataAccessSessionText_(std::move(dataAccessSessionText)) {}

CalibrationInfoAccessorV2::~CalibrationInfoAccessorV2() = default;

bool CalibrationInfoAccessorV2::hasProvider(std::uint32_t partitionId) const {
    return providers_.count(partitionId) != 0;
}

void CalibrationInfoAccessorV2::addProvider(std::uint32_t partitionId, const std::string& deviceDescriptor,
                                            std::int32_t location) {
    // The adapter stays in adapters_ for the accessor's whole life, also after its provider is
    // replaced, so adapters_ only grows.
    adapters_.push_back(std::make_unique<DataAccessAdapter>(&deviceBinding_, &dataAccessBinding_,
                                                            &deviceSessionText_, &dataAccessSessionText_,
                                                            partitionId, deviceDescriptor, location));
    providers_[partitionId] =
        std::make_shared<TeshDataServer::SelectiveConfigDataProvider>(false, partitionId, *adapters_.back());
}

void CalibrationInfoAccessorV2::ensureProvider(std::uint32_t partitionId, const std::string& deviceDescriptor,
                                               std::int32_t location) {
    if (!hasProvider(partitionId)) addProvider(partitionId, deviceDescriptor, location);
}

std::shared_ptr<TeshDataServer::ConfigData> CalibrationInfoAccessorV2::getConfigData(
    DataRef ref, TeshDataServer::ConfigDataType type) {
    const DataRefParts parts = decode(ref);
    // E.g. 0x00040000000100A0 gives the key of UID type 0, instance 4, asked of the provider of
    // partition 0x000100A0.
    const TeshDataServer::ConfigDataRequest request{TeshDataServer::ConfigDataKey::makeKey(parts.uidType, parts.instance),
                                                    type};
    // at() rather than operator[], so an unknown partition throws instead of inserting an empty
    // provider.
    auto& provider = providers_.at(parts.partitionId);
    TeshDataServer::ConfigDataList records;
    provider->getConfigData(request, records);
    // Zero records and several records both fail the same way.
    if (records.size() != 1) {
        throw vudevicpp::FailException(vudevicpp::ErrorLocation{kSourceFile, kNotOneRecordLine, qvapal::kComponentName});
    }
    return records.front();
}

// Both equalization records keep a float and a time stamp after their
// lists; `timed` picks the structure that holds them.
template <class Record, class Timed>
void CalibrationInfoAccessorV2::readTimedValue(DataRef ref, TeshDataServer::ConfigDataType type, ConfigReading& out,
                                               Timed&& timed) {
    // out is changed only after lookup and downcast succeeded, so a failed read leaves it as it
    // was.
    const auto record = getConfigData(ref, type);
    const auto& values = timed(TeshDataServer::recordObjectOf<Record>(record.get()));
    out.valid = true;
    out.timeStamp = values.timeStamp;
    out.value = values.real0;
}

void CalibrationInfoAccessorV2::readWidebandEqConfig(DataRef ref, ConfigReading& out) {
    readTimedValue<CalDataC::WidebandEqConfigTable>(
        ref, kWidebandEqConfigType, out,
        [](const CalDataC::WidebandEqConfigTable& record) -> const auto& { return record.table; });
}

void CalibrationInfoAccessorV2::readIqWidebandEqConfig(DataRef ref, ConfigReading& out) {
    readTimedValue<CalDataC::IqWidebandEqCalDataStructures>(
        ref, kIqWidebandEqConfigType, out,
        [](const CalDataC::IqWidebandEqCalDataStructures& record) -> const auto& { return record.data; });
}

void CalibrationInfoAccessorV2::readJsonText(DataRef ref, ConfigReading& out) {
    const auto record = getConfigData(ref, kJsonTextType);
    // The stored text ends at its first NUL.
    out.text = TeshDataServer::recordObjectOf<CalDataC::Jsontext>(record.get()).text.c_str();
}

// An unknown kind returns false before any device access; only std::exception is caught, anything
// else passes on.
bool CalibrationInfoAccessorV2::readConfigOfKind(std::int32_t kind, DataRef ref, ConfigReading& out) {
    try {
        switch (kind) {
            case kWidebandEqConfig:
                readWidebandEqConfig(ref, out);
                return true;
            case kIqWidebandEqConfig:
                readIqWidebandEqConfig(ref, out);
                return true;
            case kJsonText:
                readJsonText(ref, out);
                return true;
            default:
                return false;
        }
    } catch (const std::exception&) {
        return false;
    }
}

// Both providers are made before either read, and the second read runs even when the first fails;
// e.g. first failing and second succeeding gives true, with firstOut as it was.
bool CalibrationInfoAccessorV2::readConfigPair(std::int32_t kind, DataRef first, DataRef second,
                                               ConfigReading& firstOut, ConfigReading& secondOut,
                                               const std::string& deviceDescriptor, std::int32_t location) {
    try {
        ensureProvider(decode(first).partitionId, deviceDescriptor, location);
        ensureProvider(decode(second).partitionId, deviceDescriptor, location);
        const bool firstRead = readConfigOfKind(kind, first, firstOut);
        const bool secondRead = readConfigOfKind(kind, second, secondOut);
        return firstRead || secondRead;
    } catch (abi::__forced_unwind&) {
        throw;  // thread cancellation must keep unwinding
    } catch (...) {
        return false;
    }
}

// reading is fresh, so a failed read hands back an empty text rather than a partial one.
bool CalibrationInfoAccessorV2::readJsonTextOf(DataRef ref, const std::string& deviceDescriptor,
                                               std::int32_t location, std::string& text) {
    try {
        ensureProvider(decode(ref).partitionId, deviceDescriptor, location);
        ConfigReading reading;
        const bool read = readConfigOfKind(kJsonText, ref, reading);
        text = read ? reading.text : std::string();
        return read;
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        return false;
    }
}

}  // namespace CalInfoAccessor
