// Feeds arbitrary bytes as stored calibration partitions of a fake device
// (the stand-in hardware library) to the calibration-information accessor
// (digest, times, credential check, a setter) and to the record providers
// and the accessor that reads typed records by reference (JSON texts,
// equalization records, redirects). Every failure must be a reported
// error; nothing may crash, leak or read out of bounds.
//
// Input: byte 0 chooses the key instances the provider is asked for; the
// rest is split at its middle into two partitions.
#include <calinfoaccessor/CalibrationInfoAccessor.h>
#include <calinfoaccessor/CalibrationInfoAccessorV2.h>

#include <haldynlib/LibBinding.h>
#include <qv4711halsim.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

constexpr char kDeviceText[] = R"({"deviceInterfacePath":"/dev/qv/fuzz"})";
constexpr char kDevice[] = "/dev/qv/fuzz";

void* loadLibrary() {
    qverr::Status status;
    void* handle = haldynlib::loadLibrary(status);
    if (handle == nullptr) std::abort();
    return handle;
}

struct Library {
    void* handle = loadLibrary();
    CalInfoAccessor::DeviceBinding device{handle};
    CalInfoAccessor::DataAccessBinding dataAccess{handle};
};

template <class Call>
void tolerate(Call&& call) {
    try {
        call();
    } catch (const std::exception&) {
        // A reported failure is the expected outcome for most inputs.
    }
}

void calibrationInformation(Library& library) {
    tolerate([&] {
        auto device = OrvelVudEVIExpert::newDeviceHALProxy(library.device, kDeviceText, "none");
        auto dataAccess = OrvelVudEVIExpert::newDataAccessHALProxy(library.dataAccess, *device, kDeviceText);
        CalInfoAccessor::PartitionChangeCache cache;
        CalInfoAccessor::CalibrationInfoAccessor accessor(*dataAccess, cache, CalInfoAccessor::MasterCredential());
        const std::uint32_t id = CalInfoAccessor::kCalibrationInfoPartitionId;
        tolerate([&] {
            std::string digest;
            accessor.computeCalibrationDigest(id, digest, "", 0);
            if (!digest.empty() && digest.size() != 43) std::abort();
        });
        tolerate([&] {
            qv::cmn::AbsTime time;
            std::int32_t interval = 0;
            accessor.getCalibrationTime(id, time, interval, "", 0);
            accessor.getCalibrationInfoTime(time, "", 0);
        });
        tolerate([&] { accessor.checkCalibrationCredential(id, "ABCD", "", 0); });
        tolerate([&] { accessor.setCalibrationTime(id, qv::cmn::AbsTime(1, 2), "", 0); });
        tolerate([&] {
            std::string digest;
            accessor.computeCalibrationDigest(id, digest, "", 0);
        });
    });
}

void recordsByReference(Library& library, std::uint8_t selector) {
    CalInfoAccessor::CalibrationInfoAccessorV2 accessor(library.device, library.dataAccess, kDeviceText, kDeviceText);
    const std::uint64_t partition = 0x000100A0;
    const std::uint64_t ref = partition | std::uint64_t{selector & 3u} << 48;
    tolerate([&] {
        std::string text;
        accessor.readJsonTextOf(ref, "", 1, text);
        CalInfoAccessor::CalibrationInfoAccessorV2::ConfigReading first, second;
        accessor.readConfigPair(0, ref, ref | std::uint64_t{1} << 48, first, second, "", 1);
        accessor.readConfigOfKind(1, ref, first);
    });
    // Redirects are followed only between loaded records: load the
    // redirect records of a few keys, then ask for JSON texts through them.
    tolerate([&] {
        const auto record = [&](std::uint8_t instance, std::int32_t type) {
            tolerate([&] {
                accessor.getConfigData(partition | std::uint64_t{instance} << 48, TeshDataServer::ConfigDataType{type});
            });
        };
        for (std::uint8_t instance = 0; instance < 4; ++instance) record(instance, 73);
        for (std::uint8_t instance = 0; instance < 4; ++instance) record(instance, 103);
        record(selector >> 4, 103);
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Library library;
    if (size == 0) return 0;
    const std::uint8_t selector = data[0];
    ++data;
    --size;
    const std::size_t half = size / 2;

    qv4711halsim_reset();
    qv4711halsim_addAccessor(kDevice, 0, "");
    qv4711halsim_addAccessor(kDevice, 1, "");
    qv4711halsim_setPartition(kDevice, 0, CalInfoAccessor::kCalibrationInfoPartitionId, data, half);
    qv4711halsim_setPartition(kDevice, 0, 0x00010088, data + half, size - half);
    qv4711halsim_setPartition(kDevice, 1, 0x000100A0, data + half, size - half);
    if (selector & 0x80) qv4711halsim_setPartition(kDevice, 1, 0x000100A0, data, half);

    calibrationInformation(library);
    recordsByReference(library, selector);
    if (qv4711halsim_openSessions() != 0) std::abort();
    return 0;
}
