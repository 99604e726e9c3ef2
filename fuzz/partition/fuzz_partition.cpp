// Parses arbitrary bytes as a calibration partition and checks that what
// parses is written back as the bytes it was read from (with the revision
// header raised for writing), and that the written bytes parse again to the
// same bytes. The first input byte selects the reader path.
#include <caldatac/partition.h>

#include <qvkzl/errors.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using qvapal::tStatus;

std::int64_t parse(const std::uint8_t* data, std::size_t size, bool direct, CalDataC::Partition& out,
                   std::size_t& consumed) {
    tStatus status;
    if (direct) {
        tDataReader reader(data, size);
        out.readFields(reader, status);
        consumed = reader.position();
    } else {
        tArrayReader source(data, size);
        tDataReader reader(source);
        out.readFields(reader, status);
        consumed = reader.position();
    }
    return status.code;
}

std::vector<std::uint8_t> serialize(const CalDataC::Partition& partition, std::int64_t& code) {
    tStatus status;
    qvapal::tByteBuffer buffer;
    tDataWriter writer(buffer);
    partition.writeFields(writer, status);
    code = status.code;
    return std::vector<std::uint8_t>(buffer.data(), buffer.data() + buffer.length());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool direct = (data[0] & 1) != 0;
    ++data;
    --size;

    CalDataC::Partition first;
    std::size_t consumed = 0;
    const std::int64_t readCode = parse(data, size, direct, first, consumed);
    if (readCode > 0) std::abort();  // the end-of-data warning never leaves a record
    if (readCode != 0) return 0;

    std::int64_t writeCode = 0;
    const std::vector<std::uint8_t> once = serialize(first, writeCode);
    if (first.revisionInfo.highestRevision > CalDataC::Partition::kCurrentRevision) {
        if (writeCode != qvkzl::kErrorCalDataRevisionTooNew || !once.empty()) std::abort();
        return 0;
    }
    if (writeCode != 0) std::abort();

    // The bytes read, with the header as a writer of revision 2 updates it.
    std::vector<std::uint8_t> expected(data, data + consumed);
    if (expected.size() < 3) std::abort();
    expected[0] = std::max<std::uint8_t>(expected[0], 2);
    expected[1] = 2;
    expected[2] = std::max<std::uint8_t>(expected[2], 2);
    if (once != expected) std::abort();

    CalDataC::Partition second;
    std::size_t consumedAgain = 0;
    if (parse(once.data(), once.size(), !direct, second, consumedAgain) != 0 || consumedAgain != once.size()) {
        std::abort();
    }
    const std::vector<std::uint8_t> twice = serialize(second, writeCode);
    if (writeCode != 0 || twice != once) std::abort();
    return 0;
}
