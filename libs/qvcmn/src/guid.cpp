/*
 * Parses, prints and generates GUIDs in the braced 8-4-4-4-12 hexadecimal form. generate builds
 * version-1, time-based values. One process-wide Generator, serialised by its mutex, adds a
 * wall-clock offset to a tick count to get strictly changing 100-ns stamps, and it keeps a 14-bit
 * clock sequence. The node bytes come from the first usable MAC text from HostInfo, or are random
 * when none parses. Fork handlers hold the lock across fork.
 */
#include <qvcmn/guid.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <sys/random.h>

#include <qvcmn/abstime.h>
#include <qvcmn/osdep/hostinfo.h>
#include <qvcmn/osdep/system.h>

#include "guid_node.h"
#include "throw.h"

namespace qv::cmn {

namespace {

constexpr char kGuid[] = "Guid";
constexpr wchar_t kDigits[] = L"0123456789ABCDEF";

// Seconds from 1601-01-01 to 1904-01-01, and 100-ns intervals from the UUID
// epoch 1582-10-15 to 1601-01-01.
constexpr std::int64_t k1601To1904Seconds = 9561628800;
constexpr std::uint64_t kUuidEpochTo1601 = 5748192000000000ull;

int hexValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    return -1;
}

// Reads count hex digits at text[at]; false at the first non-digit.
bool readHex(const WideString& text, std::uint32_t& at, int count, std::uint64_t& value)
{
    value = 0;
    for (int i = 0; i < count; ++i, ++at) {
        const int digit = hexValue(text[at]);
        if (digit < 0) return false;
        value = (value << 4) | static_cast<std::uint64_t>(digit);
    }
    return true;
}

bool expect(const WideString& text, std::uint32_t& at, wchar_t c)
{
    if (text[at] != c) return false;
    ++at;
    return true;
}

// Writes the low digits hex digits of value, most significant first, in upper case; digits must
// not exceed 16.
void appendHex(WideString& out, std::uint64_t value, int digits)
{
    wchar_t buffer[16];
    for (int i = digits - 1; i >= 0; --i) {
        buffer[i] = kDigits[value & 0xF];
        value >>= 4;
    }
    out.append(buffer, static_cast<std::size_t>(digits));
}

struct Generator;
Generator& generator();

// Process-wide generator state. Generation is serialised: two threads must
// never hand out the same time stamp.
struct Generator {
    std::mutex mutex;
    std::uint64_t frequency = 0;
    std::uint64_t offset = 0;          // wall clock minus monotonic, in 100 ns since 1601
    std::uint64_t lastTimeStamp = 0;   // 0 until the first generation
    std::uint16_t clockSequence = 0;   // 14 bits

    // Runs on the first call to generator(). The offset ties the tick count to the wall clock
    // once, so later stamps follow the ticks alone.
    Generator()
    {
        osdep::tickFrequency(frequency);
        AbsTime since1601 = AbsTime::now() + AbsTime(k1601To1904Seconds, 0);
        // Scaling by 10^7 turns seconds into 100-ns intervals held in the seconds word.
        AbsTime::multiply(since1601, AbsTime(10000000, 0));
        // Whole 100-ns intervals (the time is positive: floor is truncation).
        offset = static_cast<std::uint64_t>(since1601.seconds()) - osdep::readTicks(frequency, 100);
        // A forked child would continue the parent's time stamps with the
        // parent's clock sequence: it draws a sequence of its own instead.
        pthread_atfork([] { generator().mutex.lock(); }, [] { generator().mutex.unlock(); },
                       [] {
                           // Prepare locks the mutex so no generation is half done at the fork;
                           // the parent handler and this child handler release it.
                           Generator& g = generator();
                           g.lastTimeStamp = 0;
                           g.mutex.unlock();
                       });
    }

    std::uint64_t now() const { return osdep::readTicks(frequency, 100) + offset; }
};

Generator& generator()
{
    static Generator instance;
    return instance;
}

}  // namespace

namespace detail {

void randomBytes(void* out, std::size_t length)
{
    auto* p = static_cast<unsigned char*>(out);
    while (length > 0) {
        // getrandom may return fewer bytes than requested, so the loop advances by n and retries
        // on EINTR.
        const ssize_t n = getrandom(p, length, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            // No kernel source (very old kernels): fall back on the clock.
            std::uint64_t seed = osdep::readTicks(1000000000ull, 1) ^ reinterpret_cast<std::uintptr_t>(out);
            for (; length > 0; --length, ++p) {
                seed = seed * 6364136223846793005ull + 1442695040888963407ull;
                *p = static_cast<unsigned char>(seed >> 56);
            }
            return;
        }
        p += n;
        length -= static_cast<std::size_t>(n);
    }
}

bool nodeFromMacAddresses(const Vector<WideString>& macs, std::uint8_t node[6])
{
    for (const WideString& mac : macs) {
        if (mac.equalsNoCase(L"00:00:00:00:00:00")) continue;
        // Six two-digit numbers separated by ":"; anything after is ignored.
        std::uint8_t bytes[6];
        std::uint32_t at = 0;
        for (int i = 0; i < 6; ++i) {
            // Example: "0a:1B:2c:3d:4e:5f" gives bytes 0x0a to 0x5f. A missing colon or a bad pair
            // returns false at once, without trying later texts.
            if (i > 0 && (at >= mac.size() || mac[at++] != L':')) return false;
            if (at + 2 > mac.size()) return false;
            std::uint64_t value = 0;
            if (!readHex(mac, at, 2, value)) return false;
            bytes[i] = static_cast<std::uint8_t>(value);
        }
        std::memcpy(node, bytes, 6);
        return true;
    }
    return false;
}

}  // namespace detail

Guid::Guid(const WideString& text)
{
    // The exact-length check comes first, so every indexed read below stays inside the text.
    if (text.size() != 38) QVCMN_THROW(exception::BadGuidString, kGuid);
    std::uint32_t at = 0;
    std::uint64_t d1 = 0, d2 = 0, d3 = 0, b = 0;
    std::uint8_t d4[8];
    bool ok = expect(text, at, L'{') && readHex(text, at, 8, d1) && expect(text, at, L'-') &&
              readHex(text, at, 4, d2) && expect(text, at, L'-') && readHex(text, at, 4, d3) &&
              expect(text, at, L'-');
    for (int i = 0; ok && i < 8; ++i) {
        // Data4[0..1] form the fourth group; the dash before Data4[2] starts the final twelve
        // digits.
        if (i == 2) ok = expect(text, at, L'-');
        ok = ok && readHex(text, at, 2, b);
        d4[i] = static_cast<std::uint8_t>(b);
    }
    ok = ok && expect(text, at, L'}');
    if (!ok) QVCMN_THROW(exception::BadGuidString, kGuid);
    Data1 = static_cast<std::uint32_t>(d1);
    Data2 = static_cast<std::uint16_t>(d2);
    Data3 = static_cast<std::uint16_t>(d3);
    std::memcpy(Data4, d4, 8);
}

WideString& Guid::toString(WideString& text) const
{
    WideString out;
    out.append(1, L'{');
    appendHex(out, Data1, 8);
    out.append(1, L'-');
    appendHex(out, Data2, 4);
    out.append(1, L'-');
    appendHex(out, Data3, 4);
    out.append(1, L'-');
    appendHex(out, Data4[0], 2);
    appendHex(out, Data4[1], 2);
    out.append(1, L'-');
    for (int i = 2; i < 8; ++i) appendHex(out, Data4[i], 2);
    out.append(1, L'}');
    text.assign(out.c_str(), out.size());
    return text;
}

Guid Guid::generate()
{
    Generator& g = generator();
    std::uint64_t stamp;
    std::uint16_t sequence;
    {
        std::lock_guard<std::mutex> guard(g.mutex);
        // On the first call, or the first after a fork, a random 14-bit clock sequence is drawn
        // and the last stamp is set one tick back.
        if (g.lastTimeStamp == 0) {
            detail::randomBytes(&g.clockSequence, sizeof g.clockSequence);
            g.clockSequence &= 0x3FFF;
            g.lastTimeStamp = g.now() - 1;
        }
        std::uint64_t now = g.now();
        // Yields until the tick count moves on, so no two GUIDs from this process share a stamp.
        while (now == g.lastTimeStamp) {
            osdep::yieldThread();
            now = g.now();
        }
        // A stamp earlier than the last one bumps the clock sequence, wrapping within 14 bits.
        if (now < g.lastTimeStamp) g.clockSequence = static_cast<std::uint16_t>((g.clockSequence + 1) & 0x3FFF);
        g.lastTimeStamp = now;
        stamp = now;
        sequence = g.clockSequence;
    }

    // Example: t = 0x0123456789ABCDEF gives Data1 0x89ABCDEF, Data2 0x4567 and Data3 0x1123; the
    // top nibble 1 marks the time-based version.
    const std::uint64_t t = stamp + kUuidEpochTo1601;
    Guid guid;
    guid.Data1 = static_cast<std::uint32_t>(t & 0xFFFFFFFFu);
    guid.Data2 = static_cast<std::uint16_t>((t >> 32) & 0xFFFF);
    guid.Data3 = static_cast<std::uint16_t>(((t >> 48) & 0x0FFF) | 0x1000);
    // sequence is at most 0x3FFF, so its high byte is at most 0x3F and OR-ing 0x80 sets the top
    // two bits to binary 10.
    guid.Data4[0] = static_cast<std::uint8_t>((sequence >> 8) | 0x80);
    guid.Data4[1] = static_cast<std::uint8_t>(sequence & 0xFF);
    // If the shared HostInfo does not exist yet, this call creates it with networking on. An
    // existing instance is used as it was created.
    if (!detail::nodeFromMacAddresses(osdep::HostInfo::instance(1).macAddresses(), guid.Data4 + 2)) {
        detail::randomBytes(guid.Data4 + 2, 6);
        guid.Data4[2] |= 0x01;  // multicast: not an adapter address
    }
    return guid;
}

bool Guid::isEmpty() const noexcept
{
    return *this == Guid();
}

bool operator==(const Guid& a, const Guid& b) noexcept
{
    // Compares raw bytes, so ordering follows memory layout and multi-byte fields compare in the
    // platform's byte order.
    return std::memcmp(&a, &b, sizeof(Guid)) == 0;
}

bool operator<(const Guid& a, const Guid& b) noexcept
{
    return std::memcmp(&a, &b, sizeof(Guid)) < 0;
}

}  // namespace qv::cmn
