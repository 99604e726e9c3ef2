// The utility library's 16-byte globally unique identifier, its text form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper-case hexadecimal) and the
// generator of time-based (version 1) GUIDs.
#pragma once

#include <cstdint>

#include <qvcmn/string.h>

namespace qv::cmn {

struct Guid {
    std::uint32_t Data1 = 0;  // machine byte order
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {};

    // The empty GUID (all zero).
    Guid() noexcept = default;
    // Parses the 38-character text form (hexadecimal digits of either case,
    // braces and hyphens required); throws exception::BadGuidString.
    explicit Guid(const WideString& text);

    // A new time-based GUID: 100-ns time stamps unique within the process,
    // a random 14-bit clock sequence per process, and the first adapter's
    // MAC address as node (a random multicast node when there is none).
    // Safe to call from several threads at once.
    static Guid generate();

    // Replaces the contents of text with the text form and returns it.
    WideString& toString(WideString& text) const;

    bool isEmpty() const noexcept;
    friend bool operator==(const Guid& a, const Guid& b) noexcept;
    friend bool operator!=(const Guid& a, const Guid& b) noexcept { return !(a == b); }
    friend bool operator<(const Guid& a, const Guid& b) noexcept;
};

static_assert(sizeof(Guid) == 16, "Guid is exchanged as 16 bytes");

}  // namespace qv::cmn
