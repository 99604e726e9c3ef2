/*
 * Tests IPAddress parsing from text, socket addresses and raw bytes, its equality and ordering,
 * HostLookup against the real resolver, and HostInfo's cached adapter tables. The cache tests use
 * FakeSource, which serves adapters, the clock, resolver results and the host name from a State
 * owned by the fixture. HostInfo owns the FakeSource through a unique_ptr, while the State stays
 * with the test. The test can therefore change entries, now or fail between queries and read
 * listed to count refreshes. The cache time-out comes from an ini file given by path.
 */
#include <qvcmn/exceptions.h>
#include <qvcmn/osdep/hostinfo.h>
#include <qvcmn/osdep/ipaddress.h>

#include <arpa/inet.h>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <qvtestsupport/Files.h>
#include <qvtestsupport/ScratchDir.h>

namespace cmn = qv::cmn;
namespace os = qv::cmn::osdep;
namespace ex = qv::cmn::exception;
using cmn::NarrowString;
using cmn::WideString;
using os::IPAddress;

namespace {

std::vector<std::uint8_t> bytes(const IPAddress& a)
{
    // 16 bytes for IPv6, 4 for IPv4 and none for kNone, so rows can be compared by value.
    const std::size_t n = a.family() == IPAddress::kIPv6 ? 16 : (a.family() == IPAddress::kIPv4 ? 4 : 0);
    return std::vector<std::uint8_t>(a.bytes(), a.bytes() + n);
}

TEST(CmnIPAddresses, TextTable)
{
    // For rows with valid false, the family, bytes and scope fields are never read.
    struct Row {
        const char* text;
        bool valid;
        IPAddress::Family family;
        std::vector<std::uint8_t> bytes;
        std::uint32_t scope;
    };
    using V = std::vector<std::uint8_t>;
    const V zero16(16, 0);
    // The rows show these rules: empty text is valid and gives kNone; a leading zero is still
    // decimal ("010" gives 10); the scope after % is decimal up to 4294967295, and 4294967296
    // overflows and is rejected; signs, 0x prefixes, ports and leading spaces are all refused.
    const std::vector<Row> table = {
        {"", true, IPAddress::kNone, {}, 0},
        {"1.2.3.4", true, IPAddress::kIPv4, {1, 2, 3, 4}, 0},
        {"255.255.255.255", true, IPAddress::kIPv4, {255, 255, 255, 255}, 0},
        {"010.0.0.1", true, IPAddress::kIPv4, {10, 0, 0, 1}, 0},
        {"::", true, IPAddress::kIPv6, zero16, 0},
        {"::1", true, IPAddress::kIPv6, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 0},
        {"1::", true, IPAddress::kIPv6, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {"::ffff:10.1.2.3", true, IPAddress::kIPv6, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 10, 1, 2, 3}, 0},
        {"fe80::1%7", true, IPAddress::kIPv6, {0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 7},
        {"fe80::1%4294967295", true, IPAddress::kIPv6, {0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 0xFFFFFFFF},
        {"1:2:3:4:5:6:7:8", true, IPAddress::kIPv6, {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8}, 0},
        {"ABCD:ef01::", true, IPAddress::kIPv6, {0xAB, 0xCD, 0xEF, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {"1:2:3:4:5:6:1.2.3.4", true, IPAddress::kIPv6, {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 1, 2, 3, 4}, 0},
        // Not addresses.
        {"1.2.3", false, IPAddress::kNone, {}, 0},
        {"1.2.3.4.5", false, IPAddress::kNone, {}, 0},
        {"256.1.1.1", false, IPAddress::kNone, {}, 0},
        {"1..2.3", false, IPAddress::kNone, {}, 0},
        {"a.b.c.d", false, IPAddress::kNone, {}, 0},
        {"1::2::3", false, IPAddress::kNone, {}, 0},
        {"1:2:3:4:5:6:7:8:9", false, IPAddress::kNone, {}, 0},
        {"1:2:3:4:5:6:7", false, IPAddress::kNone, {}, 0},
        {"1:2", false, IPAddress::kNone, {}, 0},
        {"12345::", false, IPAddress::kNone, {}, 0},
        {"1.2.3.4:80", false, IPAddress::kNone, {}, 0},
        {"fe80::1%", false, IPAddress::kNone, {}, 0},
        {"fe80::1%4294967296", false, IPAddress::kNone, {}, 0},
        {"fe80::1%qvno0", false, IPAddress::kNone, {}, 0},
        {"hello", false, IPAddress::kNone, {}, 0},
        // Five dotted parts would cover 20 bytes.
        {"1.2.3.4:1.2.3.4:1.2.3.4:1.2.3.4:1.2.3.4", false, IPAddress::kNone, {}, 0},
        {"1.2.3.4:1.2.3.4:1.2.3.4:1.2.3.4:1.2.3.4:1.2.3.4:1.2.3.4:1.2.3.4", false, IPAddress::kNone, {}, 0},
        {"1.2.3.4::1.2.3.4:1.2.3.4:1.2.3.4:1.2.3.4", false, IPAddress::kNone, {}, 0},
        {"1:2:3:4:5:6:7:1.2.3.4", false, IPAddress::kNone, {}, 0},
        // Signs and prefixes.
        {"-1.2.3.4", false, IPAddress::kNone, {}, 0},
        {"+1.2.3.4", false, IPAddress::kNone, {}, 0},
        {"1.2.3.-4", false, IPAddress::kNone, {}, 0},
        {"::-1", false, IPAddress::kNone, {}, 0},
        {"::+1", false, IPAddress::kNone, {}, 0},
        {"::0x1", false, IPAddress::kNone, {}, 0},
        {"fe80::1%-1", false, IPAddress::kNone, {}, 0},
        {"fe80::1%+7", false, IPAddress::kNone, {}, 0},
        {" 1.2.3.4", false, IPAddress::kNone, {}, 0},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.text);
        IPAddress parsed;
        // parse reports failure by returning false, while the constructor throws InvalidArgument
        // for the same texts.
        const bool ok = IPAddress::parse(NarrowString(row.text), parsed);
        EXPECT_EQ(ok, row.valid);
        if (!row.valid) {
            EXPECT_THROW(IPAddress(NarrowString(row.text)), ex::InvalidArgument);
            continue;
        }
        EXPECT_EQ(parsed.family(), row.family);
        EXPECT_EQ(bytes(parsed), row.bytes);
        EXPECT_EQ(parsed.scopeId(), row.scope);
    }
}

TEST(CmnIPAddresses, ScopeByInterfaceName)
{
    // A scope given by interface name resolves to that interface's index, so the system needs a
    // loopback interface named lo.
    const unsigned lo = if_nametoindex("lo");
    ASSERT_GT(lo, 0u);
    const IPAddress a(NarrowString("fe80::1%lo"));
    EXPECT_EQ(a.scopeId(), lo);
    const char withNul[] = "fe80::1%lo\0x";
    IPAddress b;
    // The explicit length keeps the embedded NUL and the trailing x, so parse must reject the text
    // instead of stopping at the NUL.
    EXPECT_FALSE(IPAddress::parse(NarrowString(withNul, sizeof withNul - 1), b));
}

TEST(CmnIPAddresses, SocketAddressesBytesAndPredicates)
{
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = inet_addr("127.0.0.9");
    const IPAddress v4(reinterpret_cast<const sockaddr*>(&in), sizeof in);
    EXPECT_EQ(v4.family(), IPAddress::kIPv4);
    EXPECT_TRUE(v4.isLoopback());
    EXPECT_FALSE(v4.isUnspecified());
    // The length must cover the whole sockaddr_in, and 8 bytes is too short.
    EXPECT_THROW(IPAddress(reinterpret_cast<const sockaddr*>(&in), 8), ex::InvalidArgument);

    sockaddr_in6 in6{};
    in6.sin6_family = AF_INET6;
    in6.sin6_scope_id = 3;
    // An all-zero sockaddr_in6 is the unspecified address, and its scope id is taken from
    // sin6_scope_id.
    const IPAddress v6(reinterpret_cast<const sockaddr*>(&in6), sizeof in6);
    EXPECT_EQ(v6.family(), IPAddress::kIPv6);
    EXPECT_TRUE(v6.isUnspecified());
    EXPECT_EQ(v6.scopeId(), 3u);
    // 24 bytes is shorter than sockaddr_in6.
    EXPECT_THROW(IPAddress(reinterpret_cast<const sockaddr*>(&in6), 24), ex::InvalidArgument);

    sockaddr none{};
    // A zero family, which is AF_UNSPEC, gives kNone. Other families such as AF_UNIX throw.
    EXPECT_EQ(IPAddress(&none, sizeof none).family(), IPAddress::kNone);
    sockaddr other{};
    other.sa_family = AF_UNIX;
    EXPECT_THROW(IPAddress(&other, sizeof other), ex::InvalidArgument);

    const std::uint8_t raw[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_TRUE(IPAddress(raw, 16, IPAddress::kIPv6).isLoopback());
    // The byte count must match the family, and kNone cannot take bytes at all.
    EXPECT_THROW(IPAddress(raw, 4, IPAddress::kIPv6), ex::InvalidArgument);
    EXPECT_THROW(IPAddress(raw, 16, IPAddress::kNone), ex::InvalidArgument);

    // Equality ignores the scope; ordering puts the family first.
    EXPECT_EQ(IPAddress(NarrowString("fe80::1%1")), IPAddress(NarrowString("fe80::1%2")));
    // IPv4 sorts before IPv6 whatever the bytes are.
    EXPECT_LT(IPAddress(NarrowString("9.9.9.9")), IPAddress(NarrowString("::1")));
    EXPECT_LT(IPAddress(NarrowString("1.2.3.4")), IPAddress(NarrowString("1.2.3.5")));
}

TEST(CmnHostLookups, LocalhostAndFailure)
{
    // Uses the real resolver, so localhost must map to IPv4 loopback addresses on the test
    // machine. The flags are combined with a bitwise OR.
    const os::HostLookup lookup(WideString(L"localhost"), os::HostLookup::kIPv4Only | os::HostLookup::kCanonicalName);
    const auto addresses = lookup.addresses();
    ASSERT_FALSE(addresses.empty());
    for (const auto& a : addresses) {
        EXPECT_EQ(a.family(), IPAddress::kIPv4);
        EXPECT_TRUE(a.isLoopback());
    }
    EXPECT_FALSE(lookup.canonicalNames().empty());
    try {
        // The .invalid domain is reserved and never resolves.
        os::HostLookup bad(WideString(L"no such host.invalid"), 0);
        FAIL() << "resolved";
    } catch (const os::NotResolvedException& e) {
        // -1 is the 0xFFFFFFFF pattern that the exceptions test expects from NotResolvedException.
        EXPECT_EQ(e.code(), -1);
    }
}

// An adapter list and clock the test controls.
class FakeSource : public os::AdapterSource {
public:
    // Shared between the test and the FakeSource that HostInfo owns. The test changes it between
    // queries to steer each refresh.
    struct State {
        std::vector<os::AdapterEntry> entries;
        bool fail = false;
        cmn::AbsTime now{3000000000, 0};
        // Counts every listInterfaces call, including calls that fail.
        int listed = 0;
    };
    explicit FakeSource(State& state) : state_(state) {}
    cmn::AbsTime now() override { return state_.now; }
    bool listInterfaces(std::vector<os::AdapterEntry>& entries) override
    {
        ++state_.listed;
        if (state_.fail) return false;
        // The entries are copied, so a later change to state_.entries shows only after the next
        // refresh.
        entries = state_.entries;
        return true;
    }
    // Ignores the name asked for and always returns the same two addresses and one canonical name.
    bool resolveHost(const WideString&, cmn::Vector<IPAddress>& addresses, cmn::Vector<WideString>& names) override
    {
        addresses.push_back(IPAddress(NarrowString("192.0.2.7")));
        addresses.push_back(IPAddress(NarrowString("127.0.1.1")));
        names.push_back(WideString(L"box.example"));
        return true;
    }
    bool hostName(WideString& name) override
    {
        name = WideString(L"box");
        return true;
    }

private:
    // Held by reference, so the State must outlive the source. The fixture member outlives each
    // test's local HostInfo.
    State& state_;
};

// A link record carries only a hardware address. The address helper below builds records that
// carry only an IP address.
os::AdapterEntry link(const char* name, std::initializer_list<std::uint8_t> mac)
{
    os::AdapterEntry e;
    e.name = NarrowString(name);
    e.isLink = true;
    e.hasHardwareAddress = true;
    // Copies as many bytes as given, and callers always pass six.
    std::copy(mac.begin(), mac.end(), e.hardwareAddress);
    return e;
}

os::AdapterEntry address(const char* name, const char* text)
{
    os::AdapterEntry e;
    e.name = NarrowString(name);
    e.address = IPAddress(NarrowString(text));
    return e;
}

std::vector<std::wstring> list(const cmn::Vector<WideString>& v)
{
    std::vector<std::wstring> out;
    for (const auto& s : v) out.emplace_back(s.c_str(), s.size());
    return out;
}

class CmnHostInformation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Link and address records for the same interface names are interleaved in mixed order,
        // including lo with an all-zero MAC, so the tests can check how HostInfo orders and
        // filters them.
        state_.entries = {address("eth1", "10.0.0.5"), link("lo", {0, 0, 0, 0, 0, 0}),
                          link("eth1", {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}), address("eth1", "fe80::5"),
                          link("eth0", {0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff}), address("lo", "127.0.0.1")};
    }
    // A new file of its own for each call.
    std::string writeConfig(const std::string& content)
    {
        // A numbered name for each call keeps earlier config files intact.
        const std::string path = scratch_.file("kerno-" + std::to_string(++written_));
        qvtestsupport::writeFile(path, content, 0600);
        return path;
    }
    // The default path does not exist, which gives the 10-second time-out seen in the first test.
    std::unique_ptr<os::HostInfo> make(std::int32_t flag, const std::string& config = "/nonexistent/kerno.ini")
    {
        return std::make_unique<os::HostInfo>(flag, NarrowString(config.c_str()),
                                              std::make_unique<FakeSource>(state_));
    }
    FakeSource::State state_;
    qvtestsupport::ScratchDir scratch_{"qvcmn-hostinfo"};
    int written_ = 0;
};

TEST_F(CmnHostInformation, MacListInTableOrderWithRepetitions)
{
    // Flag 1 allows network queries, and with no config file the time-out is 10 seconds.
    auto info = make(1);
    EXPECT_EQ(info->cacheTimeout(), cmn::AbsTime(10, 0));
    // lo's all-zero MAC is left out. eth0's MAC comes first and eth1's appears twice, so repeats
    // are not removed.
    EXPECT_EQ(list(info->macAddresses()),
              (std::vector<std::wstring>{L"aa:bb:cc:dd:ee:ff", L"00:11:22:33:44:55", L"00:11:22:33:44:55"}));
    const auto ips = info->ipAddresses();
    ASSERT_EQ(ips.size(), 4u);
    EXPECT_EQ(ips[0], IPAddress(NarrowString("10.0.0.5")));
    EXPECT_EQ(ips[1], IPAddress(NarrowString("fe80::5")));
    EXPECT_EQ(ips[2], IPAddress(NarrowString("127.0.0.1")));
    EXPECT_EQ(ips[3], IPAddress(NarrowString("::1")));
    // The resolver's canonical name comes first, then localhost, then the name from hostName.
    EXPECT_EQ(list(info->hostNames()), (std::vector<std::wstring>{L"box.example", L"localhost", L"box"}));
}

TEST_F(CmnHostInformation, CacheTimeOutFromTheVendorFile)
{
    // The time-out is read from the LocalAdapterCacheTimeoutSeconds key in the [Shared] section.
    auto info = make(1, writeConfig("[Shared]\nLocalAdapterCacheTimeoutSeconds=30\n"));
    EXPECT_EQ(info->cacheTimeout(), cmn::AbsTime(30, 0));
    EXPECT_EQ(info->macAddresses().size(), 3u);
    state_.entries.push_back(link("eth2", {1, 2, 3, 4, 5, 6}));
    state_.now = state_.now + cmn::AbsTime(30, 0);  // not more than the time-out
    EXPECT_EQ(info->macAddresses().size(), 3u);
    // Only one listing so far, so the query at exactly 30 seconds was served from the cache.
    EXPECT_EQ(state_.listed, 1);
    // One smallest step past the time-out forces a refresh, which picks up eth2.
    state_.now = state_.now + cmn::AbsTime(0, 1);
    EXPECT_EQ(info->macAddresses().size(), 4u);
    EXPECT_EQ(state_.listed, 2);
    // A clock that went back by more than the time-out refreshes too.
    state_.now = state_.now - cmn::AbsTime(31, 0);
    info->macAddresses();
    EXPECT_EQ(state_.listed, 3);
}

TEST_F(CmnHostInformation, ZeroTimeOutRefreshesWheneverTimePassed)
{
    // With a zero time-out, repeated queries at the same instant share one listing, and any later
    // instant refreshes.
    auto info = make(1, writeConfig("[Shared]\nLocalAdapterCacheTimeoutSeconds=0\n"));
    info->macAddresses();
    info->macAddresses();
    EXPECT_EQ(state_.listed, 1);
    state_.now = state_.now + cmn::AbsTime(0, 1);
    info->macAddresses();
    EXPECT_EQ(state_.listed, 2);
}

TEST_F(CmnHostInformation, FailedListingKeepsTheOldTable)
{
    auto info = make(1);
    EXPECT_EQ(info->macAddresses().size(), 3u);
    // The failing source returns false from then on, so the refresh cannot succeed.
    state_.fail = true;
    state_.now = state_.now + cmn::AbsTime(60, 0);
    // The old three MACs are still served after the failed refresh.
    EXPECT_EQ(info->macAddresses().size(), 3u);
    EXPECT_EQ(info->macAddresses().size(), 3u);
    EXPECT_EQ(state_.listed, 3);  // every query retries
}

TEST_F(CmnHostInformation, NetworkFlagZeroListsNothing)
{
    // Flag 0 stops all listing and lookups, but the config file is still read for the time-out.
    auto info = make(0, writeConfig("[Shared]\nLocalAdapterCacheTimeoutSeconds=5\n"));
    EXPECT_EQ(info->cacheTimeout(), cmn::AbsTime(5, 0));
    EXPECT_TRUE(info->macAddresses().empty());
    EXPECT_TRUE(info->hostNames().empty());
    EXPECT_EQ(state_.listed, 0);
}

TEST(CmnHostInformationSystem, InstanceIsSharedAndListsOnlyRealMacs)
{
    // Both calls return the same process-wide object on the real system, so the flag given to the
    // later call makes no difference.
    os::HostInfo& a = os::HostInfo::instance(1);
    os::HostInfo& b = os::HostInfo::instance(0);
    EXPECT_EQ(&a, &b);
    for (const auto& mac : a.macAddresses()) {
        // 17 characters is six hex pairs plus five colons.
        EXPECT_EQ(mac.size(), 17u);
        EXPECT_FALSE(mac.equalsNoCase(L"00:00:00:00:00:00"));
    }
    const auto ips = a.ipAddresses();
    ASSERT_GE(ips.size(), 2u);
    // ::1 comes last here too, as in the fake-source test.
    EXPECT_EQ(ips[ips.size() - 1], IPAddress(NarrowString("::1")));
}

}  // namespace
