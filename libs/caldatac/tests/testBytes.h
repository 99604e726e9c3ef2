// Small helpers shared by the calibration data tests.
#ifndef CALDATAC_TESTS_TESTBYTES_H
#define CALDATAC_TESTS_TESTBYTES_H

#include <caldatac/codec.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// "12 34 ab" -> {0x12, 0x34, 0xab}
inline Bytes hex(const std::string& text) {
    // Each whitespace-separated token is parsed in base 16 and cut to its low byte, so spacing is
    // free and "1ff" would give 0xff.
    Bytes out;
    std::istringstream in(text);
    std::string token;
    while (in >> token) out.push_back(static_cast<std::uint8_t>(std::strtoul(token.c_str(), nullptr, 16)));
    return out;
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    // Parts are appended in the order given.
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

inline Bytes bytesOf(const qvapal::tByteBuffer& buffer) {
    // Copies length() bytes starting at data().
    return Bytes(buffer.data(), buffer.data() + buffer.length());
}

inline Bytes u32be(std::uint32_t value) {
    // Most significant byte first: 0x01020304 gives 01 02 03 04.
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

inline Bytes u16be(std::uint16_t value) {
    return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

inline Bytes u64be(std::uint64_t value) {
    // High 32 bits first, so the whole value stays big-endian.
    return concat({u32be(static_cast<std::uint32_t>(value >> 32)), u32be(static_cast<std::uint32_t>(value))});
}

inline Bytes f64be(double value) {
    std::uint64_t bits = 0;
    // memcpy copies the IEEE bit pattern; 1.0 becomes 3F F0 00 00 00 00 00 00.
    std::memcpy(&bits, &value, sizeof bits);
    return u64be(bits);
}

inline Bytes f32be(float value) {
    std::uint32_t bits = 0;
    // Same for float: 0.5f becomes 3F 00 00 00.
    std::memcpy(&bits, &value, sizeof bits);
    return u32be(bits);
}

inline Bytes zeros(std::size_t n) { return Bytes(n, 0); }

// A time stamp as stored: whole seconds, then the binary fraction.
inline Bytes storedTime(std::int64_t seconds, std::uint64_t fraction) {
    // The cast keeps the two's-complement bits, so -1 seconds is stored as eight FF bytes.
    return concat({u64be(static_cast<std::uint64_t>(seconds)), u64be(fraction)});
}

// A length-prefixed string as stored.
inline Bytes storedString(const std::string& text) {
    // A big-endian u32 byte count with no terminator: "ab" gives 00 00 00 02 followed by its two
    // bytes.
    Bytes out = u32be(static_cast<std::uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

inline qvapal::tBasicString text(const std::string& value) {
    qvapal::tBasicString out;
    out.assign(value.data(), value.size());
    return out;
}

inline std::string str(const qvapal::tBasicString& value) { return std::string(value.view()); }

// Writes with a fresh status and a big-endian writer; returns the bytes.
template <class Write>
Bytes written(Write&& write, std::int64_t* code = nullptr) {
    qvapal::tStatus status;
    qvapal::tByteBuffer buffer;
    tDataWriter writer(buffer);
    // The callable gets the writer and the status; status.code is copied out only when a pointer
    // is given, and the bytes come back whatever the status holds.
    write(writer, status);
    if (code != nullptr) *code = status.code;
    return bytesOf(buffer);
}

#endif
