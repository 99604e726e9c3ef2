// Basic types of the host framework's COM-style binary interface: result
// codes, 16-byte identifiers and the 16-byte UTC time stamp.
//
// These declarations describe the host's ABI and are shared by the host and
// every plug-in, so their layouts are fixed: GUID is 16 bytes in the classic
// {Data1, Data2, Data3, Data4[8]} layout and HRESULT is a signed 32-bit value
// whose sign bit marks a failure.
#ifndef KZSYS_KZSYSTYPES_H
#define KZSYS_KZSYSTYPES_H

#include <cstdint>
#include <cstring>

typedef std::int32_t HRESULT;

// Result codes used across the host boundary.
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);

// The framework's own codes.
// Success: a self-test ran in mode 0 instead of the mode asked for.
constexpr HRESULT KZSYS_S_SELFTEST_RAN_MODE0 = static_cast<HRESULT>(0x00040370u);
// A property tag holds a value of another type.
constexpr HRESULT KZSYS_E_PROPERTY_TYPE_MISMATCH = static_cast<HRESULT>(0x80040370u);
// A property tag is not in the bag (or none of the requested tags is).
constexpr HRESULT KZSYS_E_PROPERTY_NOT_FOUND = static_cast<HRESULT>(0x80040371u);
constexpr HRESULT KZSYS_E_ITEM_NOT_EXIST = static_cast<HRESULT>(0x80040375u);
constexpr HRESULT KZSYS_E_INVALID_MODE = static_cast<HRESULT>(0x80040376u);
// Requested properties are being filled asynchronously; a change
// notification follows.
constexpr HRESULT KZSYS_E_REFRESH_PENDING = static_cast<HRESULT>(0x80040377u);
constexpr HRESULT KZSYS_E_NAME_COLLISION = static_cast<HRESULT>(0x8004037Bu);
constexpr HRESULT KZSYS_E_NAME_HAS_DEPENDENCIES = static_cast<HRESULT>(0x8004037Eu);
constexpr HRESULT KZSYS_E_VALIDATION_VALUE = static_cast<HRESULT>(0x8004037Fu);
constexpr HRESULT KZSYS_E_INV_CAL_CREDENTIALS = static_cast<HRESULT>(0x8004038Eu);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// 16-byte identifier; Data1 to Data3 are in machine byte order.
struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16, "GUID must be 16 bytes");

typedef GUID _GUID;
typedef GUID IID;
typedef GUID CLSID;

inline bool IsEqualGUID(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool operator==(const GUID& a, const GUID& b) { return IsEqualGUID(a, b); }
inline bool operator!=(const GUID& a, const GUID& b) { return !IsEqualGUID(a, b); }

// Time-stamp property value: a 128-bit fixed-point count of seconds since
// 1904-01-01 00:00:00 UTC. The first word is the fraction of a second in
// units of 2^-64 s, the second the signed whole seconds. All zero means "no
// time".
struct kzSysAttrTimestampUTC {
    std::uint64_t fraction;
    std::int64_t seconds;
};
static_assert(sizeof(kzSysAttrTimestampUTC) == 16, "time stamp must be 16 bytes");

#endif  // KZSYS_KZSYSTYPES_H
