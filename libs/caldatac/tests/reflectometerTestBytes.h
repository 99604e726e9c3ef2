// Stored values built byte by byte for the tests of the reflectometer,
// mismatch, S-parameter and IQ record classes.
#ifndef CALDATAC_TESTS_REFLECTOMETERTESTBYTES_H
#define CALDATAC_TESTS_REFLECTOMETERTESTBYTES_H

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "recordTestSupport.h"

inline Bytes u64be(std::uint64_t value) {
    Bytes out;
    for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
    return out;
}

inline Bytes f64be(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return u64be(bits);
}

inline Bytes f32be(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return u32be(bits);
}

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

inline Bytes zeros(std::size_t n) { return Bytes(n, 0); }

// A time stamp of `seconds` and `fraction`, as stored.
inline Bytes storedTime(std::int64_t seconds, std::uint64_t fraction) {
    return concat({u64be(static_cast<std::uint64_t>(seconds)), u64be(fraction)});
}

#endif
