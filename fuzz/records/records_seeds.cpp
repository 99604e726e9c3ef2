// Writes the seed corpus of fuzz_records into the directory given: for every
// parsed record class, a default record as its class writes it (selector
// byte, then the record); a few raw-byte records; and partitions that hold
// default records of several classes under their stored names.
//
//   records_seeds fuzz/records/corpus
#include <caldatac/partition.h>
#include <teshdataserver/ConfigDataRegistrationTable.h>

#include <qvapal/byteBuffer.h>
#include <qvapal/status.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

template <class T>
Bytes defaultRecord() {
    T record;
    qvapal::tByteBuffer buffer;
    tDataWriter writer(buffer, true);
    record.serialize(writer);
    return Bytes(buffer.data(), buffer.data() + buffer.length());
}

void writeFile(const std::string& path, const Bytes& bytes) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::fclose(out);
}

struct Seeds {
    std::string directory;
    std::size_t index = 0;  // table order, as the target counts
    CalDataC::Partition partition;

    template <class T>
    void add(const char* name) {
        const std::size_t row = index++;
        if constexpr (std::is_base_of<CalDataC::RawBytesBase, T>::value) {
            if (row % 4 != 0) return;  // a few are enough: their bytes are never parsed
            Bytes bytes{static_cast<std::uint8_t>(row), 1, 1, 1, 0, 0, 0, 2, 0xAB, 0xCD};
            writeFile(directory + "/raw_" + std::to_string(row), bytes);
        } else {
            Bytes bytes = defaultRecord<T>();
            bytes.insert(bytes.begin(), static_cast<std::uint8_t>(row));
            writeFile(directory + "/class_" + std::to_string(row), bytes);
            addToPartition(name, Bytes(bytes.begin() + 1, bytes.end()), row);
        }
    }

    // Every eighth class also goes into a partition seed.
    void addToPartition(const char* name, const Bytes& record, std::size_t row) {
        if (row % 8 != 0) return;
        CalDataC::ConfigDataGroupElement group;
        group.className.assign(name, std::char_traits<char>::length(name));
        CalDataC::ConfigData entry;
        entry.bytes.assign(reinterpret_cast<const char*>(record.data()), record.size());
        entry.uid = CalDataC::Uid(static_cast<std::uint16_t>(0x100 + row), 0);
        group.entries.push_back(entry);
        partition.groups.push_back(group);
    }

    void writePartition() {
        qvapal::tStatus status;
        qvapal::tByteBuffer buffer;
        tDataWriter writer(buffer, true);
        partition.header.id = 1;
        partition.writeFields(writer, status);
        if (status.code != 0) {
            std::fprintf(stderr, "the partition seed cannot be written: %d\n", static_cast<int>(status.code));
            std::exit(1);
        }
        Bytes bytes{0xF0};
        bytes.insert(bytes.end(), buffer.data(), buffer.data() + buffer.length());
        writeFile(directory + "/partition", bytes);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus directory>\n", argv[0]);
        return 2;
    }
    Seeds seeds;
    seeds.directory = argv[1];
#define RECORDS_SEED(row, name, type, recordClass) seeds.add<recordClass>(name);
#define RECORDS_SKIP(row, type, recordClass)
    TESHDATASERVER_REGISTRATION_TABLE(RECORDS_SEED, RECORDS_SKIP)
#undef RECORDS_SEED
#undef RECORDS_SKIP
    seeds.writePartition();
    return 0;
}
