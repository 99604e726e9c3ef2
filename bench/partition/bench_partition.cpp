// Throughput of the calibration codec on a partition of f64 tables (4 MiB of
// values), next to the floor set by copying and byte-swapping the same
// number of bytes.
#include <caldatac/partition.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

using qvapal::tStatus;

constexpr std::size_t kTables = 64;
constexpr std::size_t kRows = 64;
constexpr std::size_t kColumns = 128;  // 64 tables x 64 x 128 x 8 bytes = 4 MiB of values

// A stored table record: revision header, one f64 matrix, trailing bytes.
class TableRecord : public CalDataC::iCalData {
public:
    static constexpr CalDataC::RevisionPolicy kPolicy = CalDataC::singleRevision(1, "CalDataC/TableRecord");

    void deserialize(tDataReader& reader) override { CalDataC::deserializeFields(*this, reader); }
    void serialize(tDataWriter& writer) const override { CalDataC::serializeFields(*this, writer); }
    const char* getClassName() const override { return "TableRecord"; }

    void readFields(tDataReader& reader, tStatus& status) {
        CalDataC::readRecord(*this, revisionInfo, kPolicy, trailingBytes, reader, status,
                             [this](tDataReader& r, tStatus& s) { r.readMatrixF64(values, s); });
    }
    void writeFields(tDataWriter& writer, tStatus& status) const {
        CalDataC::writeRecord(*this, revisionInfo, kPolicy, trailingBytes, writer, status,
                              [this](tDataWriter& w, tStatus& s) { w.writeMatrixF64(values, s); });
    }

    CalDataC::RevisionInfo revisionInfo;
    std::vector<std::vector<double>> values;
    std::vector<std::uint8_t> trailingBytes;
};

std::vector<std::uint8_t> toBytes(const qvapal::tByteBuffer& buffer) {
    return std::vector<std::uint8_t>(buffer.data(), buffer.data() + buffer.length());
}

std::vector<std::uint8_t> makePartition() {
    CalDataC::Partition partition;
    CalDataC::ConfigDataGroupElement group;
    group.className.assign("Gain Meas Table.dqclass", 23);
    for (std::size_t t = 0; t < kTables; ++t) {
        TableRecord table;
        table.values.assign(kRows, std::vector<double>(kColumns));
        for (std::size_t r = 0; r < kRows; ++r) {
            for (std::size_t c = 0; c < kColumns; ++c) table.values[r][c] = static_cast<double>(t * r + c) * 0.25;
        }
        qvapal::tByteBuffer buffer;
        tDataWriter writer(buffer);
        table.serialize(writer);
        CalDataC::ConfigData entry;
        entry.uid = CalDataC::Uid(static_cast<std::uint16_t>(t), 1);
        entry.bytes.assign(reinterpret_cast<const char*>(buffer.data()), buffer.length());
        group.entries.push_back(entry);
    }
    partition.groups.push_back(group);
    qvapal::tByteBuffer buffer;
    tDataWriter writer(buffer);
    partition.serialize(writer);
    return toBytes(buffer);
}

const std::vector<std::uint8_t>& partitionBytes() {
    static const std::vector<std::uint8_t> bytes = makePartition();
    return bytes;
}

// Parse the directory, parse every table, write every table back into its
// entry and write the partition. The writers reuse the caller's buffers
// from one pass to the next, as a long-running writer would.
void BM_PartitionOfF64Tables(benchmark::State& state) {
    const auto& stored = partitionBytes();
    qvapal::tByteBuffer tableBuffer;
    qvapal::tByteBuffer buffer;
    for (auto _ : state) {
        CalDataC::Partition partition;
        tDataReader reader(stored.data(), stored.size());
        partition.deserialize(reader);
        for (auto& entry : partition.groups[0].entries) {
            TableRecord table;
            tDataReader tableReader(entry.bytes.data(), entry.bytes.length());
            table.deserialize(tableReader);
            tableBuffer.clear();
            tDataWriter tableWriter(tableBuffer);
            table.serialize(tableWriter);
            entry.bytes.assign(reinterpret_cast<const char*>(tableBuffer.data()), tableBuffer.length());
        }
        buffer.clear();
        tDataWriter writer(buffer);
        partition.serialize(writer);
        benchmark::DoNotOptimize(buffer.data());
    }
    if (buffer.length() != stored.size()) throw std::runtime_error("round trip changed the partition size");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stored.size()));
}

// Parse and write the directory only; the tables stay byte strings.
void BM_PartitionDirectoryOnly(benchmark::State& state) {
    const auto& stored = partitionBytes();
    qvapal::tByteBuffer buffer;
    for (auto _ : state) {
        CalDataC::Partition partition;
        tDataReader reader(stored.data(), stored.size());
        partition.deserialize(reader);
        buffer.clear();
        tDataWriter writer(buffer);
        partition.serialize(writer);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stored.size()));
}

// The floor: copy the same bytes and byte-swap every 8-byte word.
void BM_MemcpyAndByteSwap(benchmark::State& state) {
    const auto& stored = partitionBytes();
    std::vector<std::uint8_t> copy(stored.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), stored.data(), stored.size());
        for (std::size_t i = 0; i + 8 <= copy.size(); i += 8) {
            std::uint64_t word;
            std::memcpy(&word, copy.data() + i, 8);
            word = __builtin_bswap64(word);
            std::memcpy(copy.data() + i, &word, 8);
        }
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stored.size()));
}

BENCHMARK(BM_PartitionOfF64Tables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartitionDirectoryOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyAndByteSwap)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
