// What the tests of the gain table records share: full records checked at
// every cut, hostile counts, element classes through their own slots, and
// the stream builders more than one group uses.
#ifndef CALDATAC_TESTS_GAINTABLESTESTSUPPORT_H
#define CALDATAC_TESTS_GAINTABLESTESTSUPPORT_H

#include <caldatac/gainTables.h>
#include <gtest/gtest.h>
#include <qvkzl/errors.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "recordTestSupport.h"

namespace gaintest {

using namespace CalDataC;
using qvapal::tStatus;

constexpr std::int64_t kTruncated = qvkzl::kErrorCalDataTruncated;
constexpr std::int64_t kArraySourceStringShort = -52012;

// Bytes an element class or plain structure writes on its own.
template <class Write>
Bytes fieldsOf(Write&& write) {
    return written([&](tDataWriter& w, tStatus& s) { write(w, s); });
}

inline const Bytes kTimestamp = hex("00 00 00 00 DE AD BE EF 80 00 00 00 00 00 00 01");
inline const Bytes kEmptyMatrix = zeros(8);

// A 1x2 f64 matrix.
inline Bytes matrix12(double a, double b) { return concat({u32be(1), u32be(2), f64be(a), f64be(b)}); }

inline Bytes f64list(std::initializer_list<double> values) {
    Bytes out = u32be(static_cast<std::uint32_t>(values.size()));
    for (const double v : values) {
        const Bytes b = f64be(v);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}


// Full records, each cut at every length short of its end: every cut is
// kErrorCalDataTruncated, and the whole record reads and writes back
// unchanged (apart from what `expected` says).
struct FullRecord {
    const char* name;
    Bytes stored;
    Bytes expected;  // what is written back; empty: the stored bytes
    Outcome (*read)(const Bytes& stored, bool direct);
    Bytes (*rewrite)(const Bytes& stored);
};

template <class R>
FullRecord fullRecord(const char* name, Bytes stored, Bytes expected = {}) {
    return FullRecord{name, std::move(stored), std::move(expected),
                      [](const Bytes& s, bool direct) {
                          R record;
                          return readInto(record, s, direct);
                      },
                      [](const Bytes& s) { return rewritten<R>(s); }};
}

inline void expectFullRecordsRoundTripAndRefuseEveryCut(const std::vector<FullRecord>& records) {
    for (const FullRecord& f : records) {
        SCOPED_TRACE(f.name);
        for (bool direct : {true, false}) {
            const Outcome read = f.read(f.stored, direct);
            EXPECT_EQ(read.code, 0);
            EXPECT_EQ(read.consumed, f.stored.size());
        }
        EXPECT_EQ(f.rewrite(f.stored), f.expected.empty() ? f.stored : f.expected);
        for (std::size_t length = 0; length < f.stored.size(); ++length) {
            const Bytes cut(f.stored.begin(), f.stored.begin() + length);
            EXPECT_EQ(f.read(cut, true).code, kTruncated) << length;
            // An array source refuses a string longer than what is left
            // with its own error instead.
            const std::int64_t code = f.read(cut, false).code;
            EXPECT_TRUE(code == kTruncated || code == kArraySourceStringShort) << length << ": " << code;
        }
    }
}

// Element classes on their own: each reads through its deserialize slot what
// it writes through its serialize slot, and ends its own short data.

// The fields of a stored record: without its header and its trailing bytes.
inline Bytes fieldsOfRecord(const Bytes& stored, std::size_t trailingLength) {
    return Bytes(stored.begin() + 3, stored.end() - 4 - static_cast<std::ptrdiff_t>(trailingLength));
}

struct ElementClass {
    std::string name;
    std::string expectedName;
    Bytes sample;
    std::int64_t (*deserializeThrows)(const Bytes& stored, std::size_t* consumed);
    Bytes (*serializeOf)(const Bytes& stored);
};

template <class E>
ElementClass elementClass(const char* name, Bytes sample) {
    return ElementClass{
        E().getClassName(), name, std::move(sample),
        [](const Bytes& stored, std::size_t* consumed) {
            E element;
            tDataReader reader(stored.data(), stored.size());
            const std::int64_t code = thrownCode([&] { element.deserialize(reader); });
            if (consumed != nullptr) *consumed = reader.position();
            return code;
        },
        [](const Bytes& stored) {
            E element;
            tDataReader reader(stored.data(), stored.size());
            element.deserialize(reader);
            qvapal::tByteBuffer buffer;
            tDataWriter writer(buffer);
            element.serialize(writer);
            return bytesOf(buffer);
        }};
}

inline void expectElementSlotsRoundTripAndShortDataEndsInTheElement(const std::vector<ElementClass>& elements) {
    for (const ElementClass& e : elements) {
        SCOPED_TRACE(e.expectedName);
        EXPECT_EQ(e.name, e.expectedName);
        std::size_t consumed = 0;
        EXPECT_EQ(e.deserializeThrows(e.sample, &consumed), 0);
        EXPECT_EQ(consumed, e.sample.size());
        EXPECT_EQ(e.serializeOf(e.sample), e.sample);
        for (std::size_t length = 0; length < e.sample.size(); ++length) {
            const Bytes cut(e.sample.begin(), e.sample.begin() + length);
            EXPECT_EQ(e.deserializeThrows(cut, nullptr), kTruncated) << length;
        }
    }
}

}  // namespace gaintest

#endif
