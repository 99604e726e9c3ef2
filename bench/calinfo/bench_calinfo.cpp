// The calibration digest and a read of a typed record by reference, each
// over the stand-in hardware library, beside the floor: the bare SHA-256 of
// the same bytes. Each subject also reports "x_sha256", its time per
// iteration divided by the floor's, measured in the same run.
#include <calinfoaccessor/CalibrationInfoAccessor.h>
#include <calinfoaccessor/CalibrationInfoAccessorV2.h>

#include <haldynlib/LibBinding.h>
#include <qv4711halsim.h>

#include <openssl/evp.h>

#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "partitionBuilder.h"

namespace {

namespace pb = partitionbuilder;

constexpr char kDeviceText[] = R"({"deviceInterfacePath":"/dev/qv/bench"})";
constexpr char kDevice[] = "/dev/qv/bench";
// A typical device: the calibration-information partition and eight table
// partitions of 32 records of 2 KiB each (about 0.5 MiB in all).
constexpr std::uint32_t kTablePartitions = 8;
constexpr std::uint32_t kRecordsPerPartition = 32;
constexpr std::size_t kRecordText = 2048;
constexpr std::uint64_t kJsonRef = 0x00050000000100A0;  // partition 0x000100A0, UID type 0, instance 5

void* loadLibrary() {
    qverr::Status status;
    void* library = haldynlib::loadLibrary(status);
    if (library == nullptr) throw std::runtime_error("the stand-in hardware library does not load");
    return library;
}

struct Device {
    Device() {
        qv4711halsim_reset();
        qv4711halsim_addAccessor(kDevice, 0, "");
        qv4711halsim_addAccessor(kDevice, 1, "");
        store(0, CalInfoAccessor::kCalibrationInfoPartitionId,
              pb::partitionBytes({pb::Group{pb::kCalibrationInfoClass,
                                            {{CalDataC::Uid(0, 1), 0, pb::calibrationInfo("", {3800000000, 0}, 12)},
                                             {CalDataC::Uid(0, 3), 0, pb::calibrationInfo("", {3900000000, 0}, 0)}}}},
                                 CalInfoAccessor::kCalibrationInfoPartitionId));
        for (std::uint32_t p = 0; p < kTablePartitions; ++p) store(0, 0x00010088 + p, tablePartition(p));
        store(1, 0x000100A0, tablePartition(0));
    }

    static pb::Bytes tablePartition(std::uint32_t seed) {
        std::vector<pb::Entry> entries;
        for (std::uint32_t r = 0; r < kRecordsPerPartition; ++r) {
            std::string text(kRecordText, static_cast<char>('a' + (seed + r) % 26));
            entries.push_back({CalDataC::Uid(0, static_cast<std::uint8_t>(r)), 0, pb::jsonText(text)});
        }
        return pb::partitionBytes({pb::Group{pb::kJsonTextClass, entries}});
    }

    void store(std::uint32_t accessor, std::uint32_t id, const pb::Bytes& bytes) {
        qv4711halsim_setPartition(kDevice, accessor, id, bytes.data(), bytes.size());
        if (accessor == 0) hashed.insert(hashed.end(), bytes.begin(), bytes.end());
        if (accessor == 1) record = bytes;
    }

    void* library = loadLibrary();
    CalInfoAccessor::DeviceBinding device{library};
    CalInfoAccessor::DataAccessBinding dataAccess{library};
    pb::Bytes hashed;  // what the digest covers, in listing order
    pb::Bytes record;  // the partition the record reads come from
};

Device& device() {
    static Device d;
    return d;
}

void sha256(const pb::Bytes& bytes) {
    unsigned char hash[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), hash, &length, EVP_sha256(), nullptr);
    benchmark::DoNotOptimize(hash);
}

// CPU seconds of this thread: the machine is shared, so wall time would
// count other processes' work.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Seconds per bare SHA-256 of `bytes`, measured now.
double floorSeconds(const pb::Bytes& bytes) {
    constexpr int kRounds = 20;
    const double start = threadSeconds();
    for (int i = 0; i < kRounds; ++i) sha256(bytes);
    return (threadSeconds() - start) / kRounds;
}

template <class Body>
void timedAgainstFloor(benchmark::State& state, const pb::Bytes& floorBytes, Body&& body) {
    const double floor = floorSeconds(floorBytes);
    const double start = threadSeconds();
    for (auto _ : state) body();
    const double seconds = threadSeconds() - start;
    state.counters["x_sha256"] = seconds / static_cast<double>(state.iterations()) / floor;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * floorBytes.size()));
}

// The floor: the bare SHA-256 of the bytes a subject reads.
void BM_Sha256(benchmark::State& state, const pb::Bytes Device::*bytesOf) {
    const pb::Bytes& bytes = device().*bytesOf;
    for (auto _ : state) sha256(bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// As an item computes it: fresh sessions and accessor, list, read, re-serialise
// the calibration partition, hash.
void BM_CalibrationDigest(benchmark::State& state) {
    Device& d = device();
    timedAgainstFloor(state, d.hashed, [&] {
        auto deviceProxy = OrvelVudEVIExpert::newDeviceHALProxy(d.device, kDeviceText, "none");
        auto dataAccess = OrvelVudEVIExpert::newDataAccessHALProxy(d.dataAccess, *deviceProxy, kDeviceText);
        CalInfoAccessor::PartitionChangeCache cache;
        CalInfoAccessor::CalibrationInfoAccessor accessor(*dataAccess, cache, CalInfoAccessor::MasterCredential());
        std::string digest;
        accessor.computeCalibrationDigest(CalInfoAccessor::kCalibrationInfoPartitionId, digest, "", 0);
        if (digest.size() != 43) throw std::runtime_error("no digest");
        benchmark::DoNotOptimize(digest.data());
    });
}

// The first read of a record by a new accessor: read, parse the directory,
// create and parse the record.
void BM_RecordReadFresh(benchmark::State& state) {
    Device& d = device();
    timedAgainstFloor(state, d.record, [&] {
        CalInfoAccessor::CalibrationInfoAccessorV2 accessor(d.device, d.dataAccess, kDeviceText, kDeviceText);
        std::string text;
        if (!accessor.readJsonTextOf(kJsonRef, "", 1, text)) throw std::runtime_error("record not read");
        benchmark::DoNotOptimize(text.data());
    });
}

// A read of the same record again while the partition is unchanged: one
// change-count query.
void BM_RecordReadUnchanged(benchmark::State& state) {
    Device& d = device();
    CalInfoAccessor::CalibrationInfoAccessorV2 accessor(d.device, d.dataAccess, kDeviceText, kDeviceText);
    std::string text;
    accessor.readJsonTextOf(kJsonRef, "", 1, text);
    timedAgainstFloor(state, d.record, [&] {
        if (!accessor.readJsonTextOf(kJsonRef, "", 1, text)) throw std::runtime_error("record not read");
        benchmark::DoNotOptimize(text.data());
    });
}

BENCHMARK_CAPTURE(BM_Sha256, DigestedBytes, &Device::hashed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CalibrationDigest)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Sha256, RecordPartition, &Device::record)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordReadFresh)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordReadUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
