// Reading and writing whole stored records in the tests of the record
// classes.
#ifndef CALDATAC_TESTS_RECORDTESTSUPPORT_H
#define CALDATAC_TESTS_RECORDTESTSUPPORT_H

#include <caldatac/calData.h>
#include <qverr/exception.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>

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

// Reads `stored` into `record` with readFields and a fresh status, over the
// direct path or an array source.
template <class Record>
Outcome readInto(Record& record, const Bytes& stored, bool direct = true) {
    captureForCorpus<Record>(stored);
    Outcome outcome;
    qvapal::tStatus status;
    if (direct) {
        tDataReader reader(stored.data(), stored.size());
        record.readFields(reader, status);
        outcome.consumed = reader.position();
    } else {
        tArrayReader source(stored.data(), stored.size());
        tDataReader reader(source);
        record.readFields(reader, status);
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
    record.writeFields(writer, status);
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

#endif
