// Stored values built byte by byte for the tests of the reflectometer,
// mismatch, S-parameter and IQ record classes.
#ifndef CALDATAC_TESTS_REFLECTOMETERTESTBYTES_H
#define CALDATAC_TESTS_REFLECTOMETERTESTBYTES_H

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "recordTestSupport.h"
#include "testBytes.h"

// A stored list<f64>.
inline Bytes f64list(std::initializer_list<double> values) {
    Bytes out = u32be(static_cast<std::uint32_t>(values.size()));
    for (double v : values) out = concat({out, f64be(v)});
    return out;
}

// A stored list<complex> of (re, im) pairs given flat.
inline Bytes complexList(std::initializer_list<double> parts) {
    Bytes out = u32be(static_cast<std::uint32_t>(parts.size() / 2));
    for (double v : parts) out = concat({out, f64be(v)});
    return out;
}

#endif
