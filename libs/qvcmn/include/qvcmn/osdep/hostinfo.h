// The process-wide record of the host's network adapters: each adapter's
// hardware (MAC) address as text and its IP addresses, cached and refreshed
// when older than the time-out of the vendor configuration
// ("LocalAdapterCacheTimeoutSeconds" of section "Shared", 10 s by default).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <vector>

#include <qvcmn/abstime.h>
#include <qvcmn/memory.h>
#include <qvcmn/osdep/host.h>
#include <qvcmn/osdep/ipaddress.h>
#include <qvcmn/string.h>
#include <qvcmn/vector.h>

namespace qv::cmn::osdep {

// One entry of the interface list, in the system's order.
struct AdapterEntry {
    NarrowString name;
    // An address entry (IPv4 or IPv6) or a link entry, whose hardware address
    // is known when hasHardwareAddress is set.
    bool isLink = false;
    IPAddress address;
    bool hasHardwareAddress = false;
    std::uint8_t hardwareAddress[6] = {};
};

// Where the host information reads the system; tests substitute their own.
class AdapterSource {
public:
    virtual ~AdapterSource() = default;
    virtual AbsTime now() { return AbsTime::now(); }
    // The interface entries with a name and an address; false when the list
    // or the socket for the hardware addresses cannot be had.
    virtual bool listInterfaces(std::vector<AdapterEntry>& entries) = 0;
    // The addresses and canonical names of the host's own name; false when
    // it cannot be resolved.
    virtual bool resolveHost(const WideString& hostName, Vector<IPAddress>& addresses,
                             Vector<WideString>& canonicalNames) = 0;
    // gethostname; false when it fails.
    virtual bool hostName(WideString& name) = 0;
};

// getifaddrs with SIOCGIFHWADDR on a UDP socket, getaddrinfo, gethostname.
std::unique_ptr<AdapterSource> makeSystemAdapterSource();

class HostInfo : private Noncopyable {
public:
    // The process-wide instance, created by the first call with its network
    // flag (0: only the time-out is read and the adapter list stays empty).
    static HostInfo& instance(std::int32_t networkFlag);

    // A separate instance over a given configuration file and source.
    HostInfo(std::int32_t networkFlag, const NarrowString& configPath, std::unique_ptr<AdapterSource> source);
    virtual ~HostInfo();

    // The MAC texts of the adapter table (refreshed when due), without the
    // all-zero ones; an adapter with several addresses appears once per address.
    Vector<WideString> macAddresses();
    // The IP addresses of the adapter table (refreshed when due).
    Vector<IPAddress> ipAddresses();
    // The host's names: canonical names, "localhost", the system host name.
    Vector<WideString> hostNames() const;
    AbsTime cacheTimeout() const noexcept { return timeout_; }

private:
    void refreshLocked();

    mutable std::mutex mutex_;
    Vector<IPAddress> addressColumn_;
    Vector<WideString> macColumn_;
    Vector<WideString> names_;
    hostent* substitute_ = nullptr;  // the host name with 127.0.0.1, when unresolved
    std::int32_t networkFlag_;
    std::unique_ptr<AdapterSource> source_;
    std::unique_ptr<SocketInit> socketInit_;
    bool refreshed_ = false;
    AbsTime lastRefresh_ = AbsTime::minimum();
    AbsTime timeout_{10, 0};
};

}  // namespace qv::cmn::osdep
