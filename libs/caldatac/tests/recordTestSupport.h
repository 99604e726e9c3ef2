// Reading and writing whole stored records in the tests of the record
// classes.
#ifndef CALDATAC_TESTS_RECORDTESTSUPPORT_H
#define CALDATAC_TESTS_RECORDTESTSUPPORT_H

#include <caldatac/fields.h>
#include <gtest/gtest.h>
#include <qverr/exception.h>
#include <qvkzl/errors.h>
#include <qvtestsupport/AllocationProbe.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "testBytes.h"

// When CALDATAC_CAPTURE_CORPUS names a file, every stream a test reads as a
// record class is appended to it ("class name<TAB>hex"), so that the
// differential record corpus can take in the tests' vectors.
template <class Record>
void captureForCorpus(const Bytes& stored) {
    if constexpr (std::is_base_of<CalDataC::iCalData, Record>::value) {
        static const char* const path = std::getenv("CALDATAC_CAPTURE_CORPUS");
        if (path == nullptr) return;
        if (std::FILE* file = std::fopen(path, "a")) {
            std::fprintf(file, "%s\t", Record().getClassName());
            for (const std::uint8_t b : stored) std::fprintf(file, "%02x", b);
            std::fprintf(file, "\n");
            std::fclose(file);
        }
    }
}

// A length-prefixed string as stored, built byte by byte.
inline Bytes storedText(const std::string& value) {
    Bytes out = u32be(static_cast<std::uint32_t>(value.size()));
    for (const char c : value) out.push_back(static_cast<std::uint8_t>(c));
    return out;
}

// What a read or write left in its status.
struct Outcome {
    std::int64_t code = 0;
    std::string file;
    std::uint64_t line = 0;
    std::size_t consumed = 0;  // bytes the reader took
};

// Reads or writes a record or element class through its own readFields /
// writeFields, a plain structure through its fields.
template <class Record>
void readOnce(Record& record, tDataReader& reader, qvapal::tStatus& status) {
    if constexpr (std::is_base_of<CalDataC::iCalData, Record>::value || !CalDataC::HasFields<Record>::value) {
        record.readFields(reader, status);
    } else {
        CalDataC::readStructure(record, reader, status);
    }
}
template <class Record>
void writeOnce(const Record& record, tDataWriter& writer, qvapal::tStatus& status) {
    if constexpr (std::is_base_of<CalDataC::iCalData, Record>::value || !CalDataC::HasFields<Record>::value) {
        record.writeFields(writer, status);
    } else {
        CalDataC::writeStructure(record, writer, status);
    }
}

// Reads `stored` into `record` with readFields and a fresh status, over the
// direct path or an array source.
template <class Record>
Outcome readInto(Record& record, const Bytes& stored, bool direct = true) {
    captureForCorpus<Record>(stored);
    Outcome outcome;
    qvapal::tStatus status;
    if (direct) {
        tDataReader reader(stored.data(), stored.size());
        readOnce(record, reader, status);
        outcome.consumed = reader.position();
    } else {
        tArrayReader source(stored.data(), stored.size());
        tDataReader reader(source);
        readOnce(record, reader, status);
        outcome.consumed = reader.position();
    }
    outcome.code = status.code;
    outcome.file = status.file;
    outcome.line = status.line;
    return outcome;
}

// The bytes `record` writes with writeFields and a fresh status.
template <class Record>
Bytes writeOf(const Record& record, Outcome* outcome = nullptr) {
    qvapal::tStatus status;
    qvapal::tByteBuffer buffer;
    tDataWriter writer(buffer);
    writeOnce(record, writer, status);
    if (outcome != nullptr) {
        outcome->code = status.code;
        outcome->file = status.file;
        outcome->line = status.line;
    }
    return bytesOf(buffer);
}

// The code a throwing slot raised, or 0 when it returned.
template <class Call>
std::int64_t thrownCode(Call&& call) {
    try {
        call();
    } catch (const qverr::Exception& error) {
        return error.code();
    }
    return 0;
}

// Reads `stored` as Record through deserialize; returns the thrown code or
// 0, and the record read.
template <class Record>
std::int64_t deserializeCode(const Bytes& stored, Record& record) {
    captureForCorpus<Record>(stored);
    tDataReader reader(stored.data(), stored.size());
    return thrownCode([&] { record.deserialize(reader); });
}

// Reads `stored` (which must read) and writes it back.
template <class Record>
Bytes rewritten(const Bytes& stored, bool direct = true) {
    Record record;
    const Outcome read = readInto(record, stored, direct);
    if (read.code != 0 || read.consumed != stored.size()) return {};
    return writeOf(record);
}

// ---------------------------------------------------------------------------
// Counts read from flash that reach far beyond the data

// One record read from such bytes. Over an array source some records refuse
// an unbackable string length with the codec's own error instead of short
// data; `arraySourceCode` says which code that source gives.
struct HostileCount {
    const char* name;
    Bytes stored;
    Outcome (*read)(const Bytes& stored, bool direct);
    std::int64_t arraySourceCode = qvkzl::kErrorCalDataTruncated;
};

template <class R>
HostileCount hostile(const char* name, Bytes stored,
                     std::int64_t arraySourceCode = qvkzl::kErrorCalDataTruncated) {
    return HostileCount{name, std::move(stored),
                        [](const Bytes& s, bool direct) {
                            R record;
                            return readInto(record, s, direct);
                        },
                        arraySourceCode};
}

// Each case is short data over the direct path alone.
inline void expectHostileCountsTruncated(const std::vector<HostileCount>& cases) {
    for (const HostileCount& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.read(c.stored, true).code, qvkzl::kErrorCalDataTruncated);
    }
}

// Each case is refused over both sources (see HostileCount) while no single
// heap request above `largestAllowed` bytes is made: the count is checked
// against the data before anything is sized. Needs the allocation probe
// linked into the test program.
inline void expectHostileCountsTruncatedWithoutLargeAllocations(const std::vector<HostileCount>& cases,
                                                                std::size_t largestAllowed) {
    for (const HostileCount& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool direct : {true, false}) {
            Outcome read;
            std::size_t largest = 0;
            {
                auto probe = qvtestsupport::AllocationProbe::refuseAbove(1 << 20);
                read = c.read(c.stored, direct);
                largest = probe.largestRequest();
            }
            EXPECT_EQ(read.code, direct ? qvkzl::kErrorCalDataTruncated : c.arraySourceCode);
            EXPECT_LE(largest, largestAllowed);
        }
    }
}

#endif
