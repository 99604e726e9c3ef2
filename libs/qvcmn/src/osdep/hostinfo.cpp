/*
 * Collects the host's names, IP addresses and MAC addresses behind one process-wide HostInfo.
 * Operating-system access goes through an AdapterSource; SystemAdapterSource answers with
 * getifaddrs, an ioctl per link-layer interface, a host lookup and gethostname. addressColumn_ and
 * macColumn_ are parallel, and row i pairs an address with its adapter's MAC. Queries take mutex_,
 * let refreshLocked rebuild stale columns, then filter out placeholder rows.
 */
#include <qvcmn/osdep/hostinfo.h>

#include <cerrno>
#include <cstdio>
#include <ifaddrs.h>
#include <map>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <qvcmn/checked.h>
#include <qvcmn/exceptions.h>
#include <qvcmn/osdep/configfile.h>

namespace qv::cmn::osdep {

namespace {

const wchar_t kZeroMac[] = L"00:00:00:00:00:00";

bool isZeroMac(const WideString& mac)
{
    return mac.equalsNoCase(kZeroMac);
}

WideString formatMac(const std::uint8_t b[6])
{
    char text[18];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", b[0], b[1], b[2], b[3], b[4], b[5]);
    return WideString(static_cast<const char*>(text));
}

class SystemAdapterSource : public AdapterSource {
public:
    // Returns false only when getifaddrs or the helper socket fails; each call retries on EINTR.
    // Items that lack a name or an address are skipped, as are families other than IPv4, IPv6 and
    // packet.
    bool listInterfaces(std::vector<AdapterEntry>& entries) override
    {
        ifaddrs* list = nullptr;
        int rc;
        do {
            rc = getifaddrs(&list);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) return false;
        int sock;
        do {
            sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        } while (sock < 0 && errno == EINTR);
        if (sock < 0) {
            freeifaddrs(list);
            return false;
        }
        try {
            for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
                if (i->ifa_name == nullptr || i->ifa_addr == nullptr) continue;
                const int family = i->ifa_addr->sa_family;
                AdapterEntry entry;
                entry.name = NarrowString(i->ifa_name);
                if (family == AF_INET || family == AF_INET6) {
                    const std::size_t length = family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
                    entry.address = IPAddress(i->ifa_addr, length);
                } else if (family == AF_PACKET) {
                    entry.isLink = true;
                    ifreq request{};
                    std::snprintf(request.ifr_name, sizeof request.ifr_name, "%s", i->ifa_name);
                    int io;
                    do {
                        io = ioctl(sock, SIOCGIFHWADDR, &request);
                    } while (io != 0 && errno == EINTR);
                    if (io == 0) {
                        entry.hasHardwareAddress = true;
                        for (int b = 0; b < 6; ++b)
                            entry.hardwareAddress[b] = static_cast<std::uint8_t>(request.ifr_hwaddr.sa_data[b]);
                    }
                } else {
                    continue;
                }
                entries.push_back(entry);
            }
        } catch (...) {
            closeSocket(sock);
            freeifaddrs(list);
            throw;
        }
        freeifaddrs(list);
        closeSocket(sock);
        return true;
    }

    bool resolveHost(const WideString& hostName, Vector<IPAddress>& addresses,
                     Vector<WideString>& canonicalNames) override
    {
        try {
            // Only NotResolvedException turns into false; any other exception propagates.
            const HostLookup lookup(hostName, 5);
            addresses = lookup.addresses();
            canonicalNames = lookup.canonicalNames();
            return true;
        } catch (const NotResolvedException&) {
            return false;
        }
    }

    bool hostName(WideString& name) override
    {
        char buffer[256];
        if (gethostname(buffer, sizeof buffer) != 0) return false;
        buffer[sizeof buffer - 1] = '\0';
        name = WideString(static_cast<const char*>(buffer));
        return true;
    }

private:
    static void closeSocket(int sock)
    {
        while (close(sock) != 0 && errno == EINTR) {
        }
    }
};

struct Instance {
    std::mutex mutex;
    std::unique_ptr<HostInfo> info;
};

Instance& processInstance()
{
    // Lives until the process ends; the instance is deleted at unload.
    static Instance instance;
    return instance;
}

}  // namespace

std::unique_ptr<AdapterSource> makeSystemAdapterSource()
{
    return std::make_unique<SystemAdapterSource>();
}

// The first caller's networkFlag decides how the shared object is built. Later calls return that
// object whatever flag they pass.
HostInfo& HostInfo::instance(std::int32_t networkFlag)
{
    Instance& process = processInstance();
    std::lock_guard<std::mutex> guard(process.mutex);
    if (!process.info)
        process.info = std::make_unique<HostInfo>(networkFlag, NarrowString(kVendorConfigPath),
                                                  makeSystemAdapterSource());
    return *process.info;
}

HostInfo::HostInfo(std::int32_t networkFlag, const NarrowString& configPath, std::unique_ptr<AdapterSource> source)
    : networkFlag_(networkFlag), source_(std::move(source))
{
    {
        // A missing file or key leaves timeout_ as it was initialised.
        ConfigFile config(configPath, NarrowString("Shared"));
        std::uint32_t seconds = 0;
        if (config.getUInt32(NarrowString("Shared"), NarrowString("LocalAdapterCacheTimeoutSeconds"), seconds))
            timeout_ = AbsTime(seconds, 0);
    }
    // With networking off, no socket setup, lookup or refresh ever happens, so the names and the
    // columns stay empty.
    if (networkFlag_ == 0) return;
    socketInit_ = std::make_unique<SocketInit>();

    WideString name;
    if (!source_->hostName(name)) name = WideString(L"localhost");
    Vector<IPAddress> addresses;
    Vector<WideString> canonical;
    if (source_->resolveHost(name, addresses, canonical)) {
        for (const IPAddress& a : addresses) {
            // Seed rows keep only distinct, specified, non-loopback addresses, each paired with
            // the zero MAC. macAddresses therefore skips them until a refresh replaces the table.
            if (a.family() == IPAddress::kNone || a.isUnspecified() || a.isLoopback()) continue;
            bool known = false;
            for (const IPAddress& b : addressColumn_) known = known || a == b;
            if (known) continue;
            addressColumn_.push_back(a);
            macColumn_.push_back(WideString(kZeroMac));
        }
        for (const WideString& n : canonical) names_.push_back(n);
    } else {
        // When resolution fails, a hostent with the host name and the IPv4 loopback address is
        // kept in substitute_ and freed by the destructor.
        const NarrowString narrow(name);
        substitute_ = makeHostEntry(narrow.c_str(), htonl(INADDR_LOOPBACK));
    }
    names_.push_back(WideString(L"localhost"));
    WideString system;
    if (source_->hostName(system)) names_.push_back(system);
    // Leaves room for at least five rows; a larger table keeps its capacity.
    addressColumn_.reserve(5);
    macColumn_.reserve(5);
}

HostInfo::~HostInfo()
{
    freeHostEntry(substitute_);
}

void HostInfo::refreshLocked()
{
    if (networkFlag_ == 0) return;
    const AbsTime now = source_->now();
    // A table exactly timeout_ old is still fresh; only an older one is rebuilt.
    if (refreshed_) {
        AbsTime age = now - lastRefresh_;
        if (age < AbsTime()) age = -age;  // a clock that went back counts too
        if (!(age > timeout_)) return;
    }

    std::vector<AdapterEntry> entries;
    if (!source_->listInterfaces(entries)) return;  // old table kept; next query retries

    struct Adapter {
        WideString mac{kZeroMac};
        std::vector<IPAddress> addresses;
    };
    // Interface names are ordered and matched without regard to case.
    auto less = [](const NarrowString& a, const NarrowString& b) { return NarrowString::lessNoCase(a, b); };
    // Entries for one interface merge under its name: the link entry supplies the MAC and the
    // address entries supply the addresses.
    std::map<NarrowString, Adapter, decltype(less)> adapters(less);
    for (const AdapterEntry& e : entries) {
        if (e.isLink) {
            if (e.hasHardwareAddress) adapters[e.name].mac = formatMac(e.hardwareAddress);
        } else if (e.address.family() != IPAddress::kNone) {
            adapters[e.name].addresses.push_back(e.address);
        }
    }

    Vector<IPAddress> addresses;
    Vector<WideString> macs;
    addresses.reserve(addressColumn_.size());
    macs.reserve(macColumn_.size());
    for (const auto& [name, adapter] : adapters) {
        // An adapter with no hardware address, or no link entry at all, keeps the zero MAC and is
        // left out entirely.
        if (isZeroMac(adapter.mac)) continue;
        // An adapter that has a MAC but no address still gets one row with a default IPAddress, so
        // its MAC is reported.
        if (adapter.addresses.empty()) {
            addresses.push_back(IPAddress());
            macs.push_back(adapter.mac);
        }
        for (const IPAddress& a : adapter.addresses) {
            addresses.push_back(a);
            macs.push_back(adapter.mac);
        }
    }
    // The loopback rows carry the zero MAC, so they show in ipAddresses but never in macAddresses.
    addresses.push_back(IPAddress(NarrowString("127.0.0.1")));
    macs.push_back(WideString(kZeroMac));
    addresses.push_back(IPAddress(NarrowString("::1")));
    macs.push_back(WideString(kZeroMac));

    // The old table is replaced only after the new one is fully built, so an exception above
    // leaves the previous rows and refresh time in place.
    addressColumn_.swap(addresses);
    macColumn_.swap(macs);
    lastRefresh_ = now;
    refreshed_ = true;
}

// One MAC is returned per address row, so an adapter with several addresses appears several times.
Vector<WideString> HostInfo::macAddresses()
{
    std::lock_guard<std::mutex> guard(mutex_);
    refreshLocked();
    Vector<WideString> out;
    for (const WideString& mac : macColumn_)
        if (!isZeroMac(mac)) out.push_back(mac);
    return out;
}

Vector<IPAddress> HostInfo::ipAddresses()
{
    std::lock_guard<std::mutex> guard(mutex_);
    refreshLocked();
    Vector<IPAddress> out;
    for (const IPAddress& a : addressColumn_)
        if (a.family() != IPAddress::kNone) out.push_back(a);
    return out;
}

Vector<WideString> HostInfo::hostNames() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return names_;
}

}  // namespace qv::cmn::osdep
