// Stored encodings of single values, and a read-and-write-back check, for
// the tests of the converter, LO, synthesizer, settling-time and delay records.
#ifndef CALDATAC_TESTS_SYNTHESIZERTESTBYTES_H
#define CALDATAC_TESTS_SYNTHESIZERTESTBYTES_H

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include <gtest/gtest.h>

#include "recordTestSupport.h"
#include "testBytes.h"

// A stored list<f64>.
inline Bytes f64List(std::initializer_list<double> values) {
    Bytes out = u32be(static_cast<std::uint32_t>(values.size()));
    for (const double value : values) {
        const Bytes one = f64be(value);
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

// `count` f64 values 1.0, 2.0, ... in a row.
inline Bytes f64Run(int count, double start = 1.0) {
    Bytes out;
    for (int i = 0; i < count; ++i) {
        const Bytes one = f64be(start + i);
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

// Reads `stored` completely over both reader paths and checks that it is
// written back byte for byte; returns the record read over the direct path.
template <class Record>
Record readsAndRewrites(const Bytes& stored) {
    Record back;
    for (bool direct : {false, true}) {
        back = Record();
        const Outcome read = readInto(back, stored, direct);
        EXPECT_EQ(read.code, 0);
        EXPECT_EQ(read.consumed, stored.size());
        Outcome written;
        EXPECT_EQ(writeOf(back, &written), stored);
        EXPECT_EQ(written.code, 0);
    }
    return back;
}

#endif
