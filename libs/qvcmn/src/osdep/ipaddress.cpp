/*
 * Converts IPv4 and IPv6 addresses between text, socket address structures and raw bytes, and
 * resolves host names into lists of them. parse() tries the IPv6 reader when the text holds a
 * colon and the IPv4 reader after that when a dot is present. It swallows the UnableToConvert
 * exceptions the number readers throw, so bad text only yields false. Bytes stay in network order
 * in bytes_, and comparisons look at family and bytes only.
 */
#include <qvcmn/osdep/ipaddress.h>

#include <cstring>
#include <netdb.h>
#include <netinet/in.h>

#include <qvcmn/osdep/host.h>
#include <qvcmn/tokenizer.h>

#include "throw.h"

namespace qv::cmn::osdep {

namespace {

constexpr char kModule[] = "IPAddress";

// True only for a non-empty run of decimal digits, or of hex digits in either case when hex is
// set; this keeps signs and spaces away from the number readers, which would accept them.
bool allDigits(const char* text, std::uint32_t length, bool hex)
{
    if (length == 0) return false;
    for (std::uint32_t i = 0; i < length; ++i) {
        const char c = text[i];
        const bool digit = (c >= '0' && c <= '9') ||
                           (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        if (!digit) return false;
    }
    return true;
}

// Dotted IPv4 text into 4 bytes: exactly four decimal parts of 0 to 255.
// Signs and any other characters are refused.
bool parseIPv4(const NarrowString& text, std::uint8_t out[4])
{
    Vector<TokenRange> parts;
    std::uint32_t emptyInner = 0;
    Tokenizer<NarrowString>::split(text, NarrowString("."), false, parts, emptyInner);
    if (parts.size() != 4) return false;
    std::uint8_t bytes[4];
    for (std::uint32_t i = 0; i < 4; ++i) {
        const char* p = text.c_str() + parts[i].start;
        if (!allDigits(p, parts[i].length, false)) return false;
        // toInt8 reads up to 255 and throws UnableToConvert above it, so a part like "256" ends in
        // an exception rather than false; parse() catches it.
        bytes[i] = static_cast<std::uint8_t>(NarrowString(p, parts[i].length).toInt8(10));
    }
    std::memcpy(out, bytes, 4);
    return true;
}

bool parseIPv6(const NarrowString& text, std::uint8_t out[16], std::uint32_t& scope)
{
    NarrowString address = text;
    std::uint32_t scopeId = 0;
    // The last "%" splits off a zone: "fe80::1%eth0" leaves "fe80::1" as the address, and eth0 is
    // looked up as an interface or else read as a decimal index.
    const std::uint32_t percent = text.rfind('%');
    if (percent != NarrowString::npos) {
        if (percent + 1 == text.size()) return false;
        const NarrowString scopeText = text.substr(percent + 1);
        // An interface name ends at a NUL; one inside the text is no name.
        if (scopeText.find('\0') != NarrowString::npos) return false;
        if (!interfaceIndex(scopeText, scopeId)) {
            // A decimal number; a sign would wrap "-1" to 0xFFFFFFFF.
            if (!allDigits(scopeText.c_str(), scopeText.size(), false)) return false;
            scopeId = static_cast<std::uint32_t>(scopeText.toInt32(10));
        }
        address = text.substr(0, percent);
    }

    Vector<TokenRange> parts;
    std::uint32_t emptyInner = 0;
    Tokenizer<NarrowString>::split(address, NarrowString(":"), true, parts, emptyInner);
    const std::uint32_t count = parts.size();
    if (count < 3 || count > 8 || emptyInner > 1) return false;

    // Bytes the parts cover; the empty inner part takes what is left. More
    // than 16 (five dotted parts, say) is no address.
    std::uint32_t covered = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t length = parts[i].length;
        if (length == 0) continue;
        covered += length > 4 ? 4 : 2;
    }
    if (covered > 16) return false;
    if (emptyInner == 0 && covered != 16) return false;

    std::uint8_t bytes[16] = {};
    std::uint32_t at = 16;  // fill from the end towards the start
    for (std::uint32_t i = count; i-- > 0;) {
        const char* p = address.c_str() + parts[i].start;
        const std::uint32_t length = parts[i].length;
        if (length == 0) {
            // Only an inner empty part moves at; the empty first or last part that a leading or
            // trailing "::" leaves adds nothing. For "::1", the part "1" sets at to 14 and the
            // inner empty part subtracts 16 - 2 = 14, reaching 0.
            if (i != 0 && i + 1 != count) at -= 16 - covered;  // zeros, already in place
            continue;
        }
        // A part longer than four characters can only be a dotted IPv4 tail, which parseIPv4
        // checks and which fills 4 bytes.
        if (length > 4) {
            std::uint8_t v4[4];
            if (!parseIPv4(NarrowString(p, length), v4)) return false;
            at -= 4;
            std::memcpy(bytes + at, v4, 4);
        } else {
            if (!allDigits(p, length, true)) return false;
            // The group is at most ffff; its high byte is stored first, in network order.
            const auto group = static_cast<std::uint32_t>(NarrowString(p, length).toInt16(16));
            at -= 2;
            bytes[at] = static_cast<std::uint8_t>(group >> 8);
            bytes[at + 1] = static_cast<std::uint8_t>(group);
        }
    }
    if (at != 0) return false;
    std::memcpy(out, bytes, 16);
    scope = scopeId;
    return true;
}

}  // namespace

// Only AF_INET and AF_INET6 with a length that holds the whole structure are read, copied into a
// local struct before any field is read. A family of 0 sets nothing here, and any other family or
// a short length throws InvalidArgument.
IPAddress::IPAddress(const sockaddr* address, std::size_t length)
{
    if (address == nullptr) QVCMN_THROW(exception::InvalidArgument, kModule);
    if (address->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
        sockaddr_in in;
        std::memcpy(&in, address, sizeof in);
        std::memcpy(bytes_, &in.sin_addr, 4);
        family_ = kIPv4;
    } else if (address->sa_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
        sockaddr_in6 in6;
        std::memcpy(&in6, address, sizeof in6);
        std::memcpy(bytes_, &in6.sin6_addr, 16);
        scopeId_ = in6.sin6_scope_id;
        family_ = kIPv6;
    } else if (address->sa_family != 0) {
        QVCMN_THROW(exception::InvalidArgument, kModule);
    }
}

IPAddress::IPAddress(const void* bytes, std::size_t length, Family family)
{
    if ((family == kIPv4 && length == 4) || (family == kIPv6 && length == 16)) {
        std::memcpy(bytes_, bytes, length);
        family_ = family;
        return;
    }
    QVCMN_THROW(exception::InvalidArgument, kModule);
}

IPAddress::IPAddress(const NarrowString& text)
{
    if (!parse(text, *this)) QVCMN_THROW(exception::InvalidArgument, kModule);
}

// Builds into a local result, so out is untouched on failure; an empty text succeeds and yields a
// default-constructed address.
bool IPAddress::parse(const NarrowString& text, IPAddress& out)
{
    IPAddress result;
    if (!text.empty()) {
        try {
            if (text.find(':') != NarrowString::npos &&
                parseIPv6(text, result.bytes_, result.scopeId_))
                result.family_ = kIPv6;
        } catch (const exception::UnableToConvert&) {
        }
        if (result.family_ == kNone && text.find('.') != NarrowString::npos) {
            try {
                if (parseIPv4(text, result.bytes_)) result.family_ = kIPv4;
            } catch (const exception::UnableToConvert&) {
            }
        }
        if (result.family_ == kNone) return false;
    }
    out = result;
    return true;
}

bool IPAddress::isUnspecified() const noexcept
{
    const std::size_t n = family_ == kIPv6 ? 16 : 4;
    for (std::size_t i = 0; i < n; ++i)
        if (bytes_[i] != 0) return false;
    return true;
}

bool IPAddress::isLoopback() const noexcept
{
    if (family_ == kIPv4) return bytes_[0] == 127;
    if (family_ != kIPv6) return false;
    for (int i = 0; i < 15; ++i)
        if (bytes_[i] != 0) return false;
    return bytes_[15] == 1;
}

bool operator==(const IPAddress& a, const IPAddress& b) noexcept
{
    // memcmp on network-order bytes gives numeric order, and the scope id takes no part in
    // equality or ordering.
    if (a.family_ != b.family_) return false;
    const std::size_t n = a.family_ == IPAddress::kIPv6 ? 16 : 4;
    return std::memcmp(a.bytes_, b.bytes_, n) == 0;
}

bool operator<(const IPAddress& a, const IPAddress& b) noexcept
{
    if (a.family_ != b.family_) return a.family_ < b.family_;
    const std::size_t n = a.family_ == IPAddress::kIPv6 ? 16 : 4;
    return std::memcmp(a.bytes_, b.bytes_, n) < 0;
}

HostLookup::HostLookup(const WideString& host, std::int32_t flags) : flags_(flags)
{
    const NarrowString name(host);
    addrinfo hints{};
    // kIPv4Only restricts results to AF_INET; the TCP stream hints keep getaddrinfo from returning
    // one entry per socket type for each address.
    hints.ai_family = (flags & kIPv4Only) ? AF_INET : AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    if (flags & kCanonicalName) hints.ai_flags |= AI_CANONNAME;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &results_) != 0) {
        results_ = nullptr;
        QVCMN_THROW(NotResolvedException, "HostLookup");
    }
}

HostLookup::~HostLookup()
{
    if (results_ != nullptr) freeaddrinfo(results_);
}

Vector<IPAddress> HostLookup::addresses() const
{
    Vector<IPAddress> out;
    for (const addrinfo* r = results_; r != nullptr; r = r->ai_next) {
        try {
            out.push_back(IPAddress(r->ai_addr, r->ai_addrlen));
        } catch (const exception::InvalidArgument&) {
        }
    }
    return out;
}

Vector<WideString> HostLookup::canonicalNames() const
{
    Vector<WideString> out;
    // Entries without a canonical name are skipped, which is all of them when kCanonicalName was
    // not set.
    for (const addrinfo* r = results_; r != nullptr; r = r->ai_next)
        if (r->ai_canonname != nullptr) out.push_back(WideString(static_cast<const char*>(r->ai_canonname)));
    return out;
}

}  // namespace qv::cmn::osdep
