// IP address values and host-name look-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/socket.h>

#include <qvcmn/memory.h>
#include <qvcmn/string.h>
#include <qvcmn/vector.h>

struct addrinfo;

namespace qv::cmn::osdep {

class IPAddress {
public:
    enum Family : std::uint8_t { kNone = 0, kIPv4 = 1, kIPv6 = 2 };

    // No address (family kNone).
    IPAddress() noexcept = default;
    // AF_INET of at least 16 bytes, AF_INET6 of at least 28 (with its scope
    // identifier), family 0 gives no address; anything else throws
    // InvalidArgument.
    IPAddress(const sockaddr* address, std::size_t length);
    // 4 bytes for kIPv4, 16 for kIPv6 (network order); else InvalidArgument.
    IPAddress(const void* bytes, std::size_t length, Family family);
    // Dotted IPv4 or colon-separated IPv6 text, with "%scope" (an interface
    // name or a decimal number); the empty text gives no address. Throws
    // InvalidArgument when the text is no address.
    explicit IPAddress(const NarrowString& text);

    // The non-throwing form of the text constructor.
    static bool parse(const NarrowString& text, IPAddress& out);

    Family family() const noexcept { return static_cast<Family>(family_); }
    // 16 bytes in network order; an IPv4 address in the first 4.
    const std::uint8_t* bytes() const noexcept { return bytes_; }
    std::uint32_t scopeId() const noexcept { return scopeId_; }

    // All address bytes zero.
    bool isUnspecified() const noexcept;
    // IPv4 127.x.x.x or IPv6 ::1.
    bool isLoopback() const noexcept;

    // Family first, then the 4 or 16 address bytes; the scope takes no part.
    friend bool operator==(const IPAddress& a, const IPAddress& b) noexcept;
    friend bool operator!=(const IPAddress& a, const IPAddress& b) noexcept { return !(a == b); }
    friend bool operator<(const IPAddress& a, const IPAddress& b) noexcept;

private:
    std::uint8_t bytes_[16] = {};
    std::uint32_t scopeId_ = 0;
    std::uint8_t family_ = kNone;
};

// The system's address look-up of one host name (getaddrinfo).
class HostLookup : private Noncopyable {
public:
    enum Flags : std::int32_t { kIPv4Only = 2, kCanonicalName = 4 };

    // Throws NotResolvedException when the name cannot be resolved.
    HostLookup(const WideString& host, std::int32_t flags);
    ~HostLookup();

    // Each result whose address converts (other families are skipped).
    Vector<IPAddress> addresses() const;
    // Each result that carries a canonical name.
    Vector<WideString> canonicalNames() const;

    std::int32_t flags() const noexcept { return flags_; }

private:
    addrinfo* results_ = nullptr;
    std::int32_t flags_;
};

}  // namespace qv::cmn::osdep
