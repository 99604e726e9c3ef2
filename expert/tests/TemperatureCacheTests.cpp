/*
 * Tests TemperatureCache, which keeps one reading per sensor name and reads again through an RF
 * platform session only once that entry is 500 ms old. The fixture injects a clock that returns
 * now_, counted in nanoseconds (kMs is 10^6 of them), and counts reads with the simulator's call
 * counter. A failed read throws its code and leaves the entry stale, so the next request reads
 * again at once.
 */
#include <orvelexpert/TemperatureCache.h>

#include "AccessoryTestSupport.h"

#include <haldynlib/LibBinding.h>
#include <rfplat/RFPlatProxy.h>

namespace {

using namespace accessorytest;
using OrvelVudEVIExpert::TemperatureCache;

constexpr char kPath[] = "/dev/qv/if0";
constexpr std::uint64_t kMs = 1000 * 1000;

class TemperatureCacheTest : public HardwareTest {
  protected:
    // cache_ is declared after binding_ and now_, so both are initialised first. The lambda reads
    // now_ at each call, so advancing now_ moves the cache's clock.
    TemperatureCacheTest() : binding_(loadLibrary()), cache_([this] { return now_; }) {}

    static void* loadLibrary() {
        qverr::Status status;
        // The status from loading is not checked.
        return haldynlib::loadLibrary(status);
    }
    std::uint32_t reads() const { return qv4711halsim_callCount("rfplat_getTemperature"); }
    double reading(const char* name) {
        // A fresh session for each reading shows that the cached value lives in the cache, not in
        // the session.
        const auto session = OrvelVudEVIExpert::newRFPlatProxy(binding_, kPath, "");
        return cache_.getReading(*session, name);
    }

    haldynlib::LibBinding<rfplatdynlib::RFPlat> binding_;
    // The clock starts at 1000 ms.
    std::uint64_t now_ = 1000 * kMs;
    TemperatureCache cache_;
};

TEST_F(TemperatureCacheTest, ReadingIsReusedBelow500MillisecondsAndReadAgainAt500) {
    qv4711halsim_setTemperature(kPath, "rxSig", 31.5);
    EXPECT_EQ(reading("rxSig"), 31.5);
    EXPECT_EQ(reads(), 1u);

    qv4711halsim_setTemperature(kPath, "rxSig", 40.0);
    // 499 * kMs + 999999 is 499,999,999 ns, one short of 500 ms.
    now_ += 499 * kMs + 999999;  // still below 500 whole milliseconds
    EXPECT_EQ(reading("rxSig"), 31.5);
    EXPECT_EQ(reads(), 1u);

    now_ += 1;  // exactly 500 ms after the read
    EXPECT_EQ(reading("rxSig"), 40.0);
    EXPECT_EQ(reads(), 2u);

    // The age counts from the last read.
    now_ += 499 * kMs;
    EXPECT_EQ(reading("rxSig"), 40.0);
    EXPECT_EQ(reads(), 2u);
}

TEST_F(TemperatureCacheTest, NamesHaveSeparateEntriesAndAges) {
    qv4711halsim_setTemperature(kPath, "rxSig", 1.0);
    qv4711halsim_setTemperature(kPath, "txSig", 2.0);
    EXPECT_EQ(reading("rxSig"), 1.0);
    now_ += 300 * kMs;
    EXPECT_EQ(reading("txSig"), 2.0);
    // rxSig was read at 1000 ms, so at 1500 ms it is 500 ms old and is read again; txSig was read
    // at 1300 ms and is 200 ms old.
    now_ += 200 * kMs;  // rxSig expired, txSig 200 ms old
    qv4711halsim_setTemperature(kPath, "rxSig", 3.0);
    qv4711halsim_setTemperature(kPath, "txSig", 4.0);
    EXPECT_EQ(reading("rxSig"), 3.0);
    EXPECT_EQ(reading("txSig"), 2.0);
    // Three reads: rxSig, txSig, and rxSig again.
    EXPECT_EQ(reads(), 3u);
}

TEST_F(TemperatureCacheTest, FailedFirstReadLeavesNoValueBehind) {
    qv4711halsim_setTemperature(kPath, "rxSig", 12.0);
    // The next getTemperature call fails with -52008.
    qv4711halsim_failNext("rfplat_getTemperature", -52008, 1, 0);
    EXPECT_EQ(thrownCode([&] { reading("rxSig"); }), -52008);
    // No time passes: the entry is still stale, so it reads at once.
    EXPECT_EQ(reading("rxSig"), 12.0);
    EXPECT_EQ(reads(), 2u);
}

TEST_F(TemperatureCacheTest, FailedReadOfAnExpiredEntryRaisesAndTheNextRequestReadsAgain) {
    qv4711halsim_setTemperature(kPath, "rxSig", 12.0);
    EXPECT_EQ(reading("rxSig"), 12.0);
    now_ += 600 * kMs;
    qv4711halsim_failNext("rfplat_getTemperature", -52008, 1, 0);
    EXPECT_EQ(thrownCode([&] { reading("rxSig"); }), -52008);
    qv4711halsim_setTemperature(kPath, "rxSig", 13.0);
    EXPECT_EQ(reading("rxSig"), 13.0);
}

// The default clock with two calls in a row: the second returns the cached 5.0 although the sensor
// now holds 6.0.
TEST_F(TemperatureCacheTest, DefaultClockIsMonotonicAndReusesAFreshReading) {
    TemperatureCache cache;
    const auto session = OrvelVudEVIExpert::newRFPlatProxy(binding_, kPath, "");
    qv4711halsim_setTemperature(kPath, "s", 5.0);
    EXPECT_EQ(cache.getReading(*session, "s"), 5.0);
    qv4711halsim_setTemperature(kPath, "s", 6.0);
    EXPECT_EQ(cache.getReading(*session, "s"), 5.0);
}

}  // namespace
