/*
 * Tests AbsTime, a time held as signed 64-bit seconds plus an unsigned 64-bit fraction in units of
 * 2^-64 second, with the Unix epoch at 2082844800 seconds. Table-driven tests cover 128-bit
 * shifts, conversion from doubles and timespec, addition of fixed-length months, fixed-point
 * multiplication and wrapping arithmetic. The fixture tests run calendar conversions with TZ
 * forced to UTC and restore the caller's setting afterwards.
 */
#include <qvcmn/abstime.h>
#include <qvcmn/exceptions.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

using qv::cmn::AbsTime;
namespace ex = qv::cmn::exception;

namespace {

// A fraction of 2^63 units is half a second.
constexpr std::uint64_t kHalf = 1ull << 63;

// Calendar conversions are checked in UTC whatever the caller's environment.
class CmnAbsTimeUtc : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        saved_ = tz ? tz : "";
        hadTz_ = tz != nullptr;
        // tzset must follow setenv so the C library rereads TZ. hadTz_ lets TearDown tell an unset
        // variable from an empty one.
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override
    {
        if (hadTz_)
            setenv("TZ", saved_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::string saved_;
    bool hadTz_ = false;
};

TEST(CmnAbsTime, LayoutAndConstants)
{
    const AbsTime t(5, 7);
    std::uint64_t words[2];
    std::memcpy(words, &t, sizeof words);
    EXPECT_EQ(words[0], 7u);  // the fraction comes first
    EXPECT_EQ(words[1], 5u);
    EXPECT_EQ(AbsTime::unixEpoch(), AbsTime(2082844800, 0));
    EXPECT_EQ(AbsTime::minimum(), AbsTime(INT64_MIN, 0));
    EXPECT_EQ(AbsTime::maximum(), AbsTime(INT64_MAX, UINT64_MAX));
    EXPECT_TRUE(AbsTime().isZero());
}

// shift128 treats seconds:fraction as one 128-bit number, with positive counts shifting right
// toward the fraction and negative counts shifting left. In arithmetic mode the vacated bits take
// the sign: -2 shifted right by 65 becomes all ones, while a logical shift gives 0 : 7FFF...FF.
// Counts of 128 or more leave only fill bits.
TEST(CmnAbsTime, Shift128)
{
    struct Row {
        AbsTime in;
        std::int32_t count;
        bool arithmetic;
        AbsTime out;
    };
    const AbsTime negative(-2, 0);  // 0xFFFF...FE : 0
    const std::vector<Row> table = {
        {AbsTime(1, 0), 0, true, AbsTime(1, 0)},
        {AbsTime(1, 0), 1, false, AbsTime(0, kHalf)},
        {AbsTime(1, 0), 64, false, AbsTime(0, 1)},
        {AbsTime(0, 1), -64, false, AbsTime(1, 0)},
        {AbsTime(0, 1), -127, false, AbsTime(INT64_MIN, 0)},
        {AbsTime(0, 1), -128, false, AbsTime(0, 0)},
        {AbsTime(5, 5), -300, false, AbsTime(0, 0)},
        {negative, 1, true, AbsTime(-1, 0)},
        {negative, 1, false, AbsTime(INT64_MAX, 0)},
        {negative, 65, true, AbsTime(-1, UINT64_MAX)},
        {negative, 65, false, AbsTime(0, 0x7FFFFFFFFFFFFFFFull)},
        {negative, 200, true, AbsTime(-1, UINT64_MAX)},
        {negative, 200, false, AbsTime(0, 0)},
        {negative, 128, true, AbsTime(-1, UINT64_MAX)},
        {AbsTime(3, 0), 200, true, AbsTime(0, 0)},
    };
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(i);
        AbsTime v = table[i].in;
        qv::cmn::shift128(v, table[i].count, table[i].arithmetic);
        EXPECT_EQ(v.seconds(), table[i].out.seconds());
        EXPECT_EQ(v.fraction(), table[i].out.fraction());
    }
}

// Conversion floors toward minus infinity, so -0.5 is stored as -1 second plus half. 2^-66 is a
// quarter of one unit and becomes zero. Infinities saturate, and NaN saturates to the end its sign
// bit selects.
TEST(CmnAbsTime, FromSeconds)
{
    EXPECT_EQ(AbsTime::fromSeconds(0.0), AbsTime());
    EXPECT_EQ(AbsTime::fromSeconds(0.5), AbsTime(0, kHalf));
    EXPECT_EQ(AbsTime::fromSeconds(1.0), AbsTime(1, 0));
    EXPECT_EQ(AbsTime::fromSeconds(2.25), AbsTime(2, 1ull << 62));
    EXPECT_EQ(AbsTime::fromSeconds(-0.5), AbsTime(-1, kHalf));
    EXPECT_EQ(AbsTime::fromSeconds(-3.0), AbsTime(-3, 0));
    EXPECT_EQ(AbsTime::fromSeconds(31536000.0), AbsTime(31536000, 0));
    EXPECT_EQ(AbsTime::fromSeconds(std::ldexp(1.0, -64)), AbsTime(0, 1));
    EXPECT_EQ(AbsTime::fromSeconds(std::ldexp(1.0, -66)), AbsTime());  // below one unit
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(AbsTime::fromSeconds(inf), AbsTime::maximum());
    EXPECT_EQ(AbsTime::fromSeconds(-inf), AbsTime::minimum());
    EXPECT_EQ(AbsTime::fromSeconds(std::nan("")), AbsTime::maximum());
    EXPECT_EQ(AbsTime::fromSeconds(-std::nan("")), AbsTime::minimum());
}

TEST(CmnAbsTime, NowAndTimespec)
{
    // Timespec values count from the Unix epoch, so 0 s and 500000000 ns map to that epoch plus
    // half a second.
    EXPECT_EQ(AbsTime::fromTimespec(timespec{0, 500000000}), AbsTime(2082844800, kHalf));
    EXPECT_EQ(AbsTime::fromTimespec(timespec{1, 0}), AbsTime(2082844801, 0));
    timespec before{};
    clock_gettime(CLOCK_REALTIME, &before);
    const AbsTime now = AbsTime::now();
    EXPECT_GE(now.seconds(), static_cast<std::int64_t>(before.tv_sec) + AbsTime::kUnixEpochSeconds);
    EXPECT_LT(now.seconds(), static_cast<std::int64_t>(before.tv_sec) + AbsTime::kUnixEpochSeconds + 3600);
}

TEST(CmnAbsTime, AddMonths)
{
    // A month is a fixed 2628000 seconds, a twelfth of 365 days, so twelve months give 31536000
    // and the fraction passes through unchanged.
    const AbsTime t(3000000000, 12345);
    EXPECT_EQ(AbsTime::addMonths(t, 12), AbsTime(3000000000 + 31536000, 12345));
    EXPECT_EQ(AbsTime::addMonths(t, -1), AbsTime(3000000000 - 2628000, 12345));
    EXPECT_EQ(AbsTime::addMonths(t, 0), t);
    EXPECT_EQ(AbsTime::addMonths(AbsTime::minimum(), 0), AbsTime());
    // 817 × 2628000 = 2147076000 still fits a signed 32-bit number, but 818 × 2628000 = 2149704000
    // does not.
    EXPECT_EQ(AbsTime::addMonths(AbsTime(0, 0), 817), AbsTime(817LL * 2628000, 0));
    // Beyond the old 32-bit product: months from stored data may be large.
    EXPECT_EQ(AbsTime::addMonths(AbsTime(0, 0), 818), AbsTime(818LL * 2628000, 0));
    EXPECT_EQ(AbsTime::addMonths(AbsTime(0, 0), INT32_MAX),
              AbsTime(static_cast<std::int64_t>(INT32_MAX) * 2628000, 0));
    EXPECT_EQ(AbsTime::addMonths(AbsTime(0, 0), INT32_MIN),
              AbsTime(static_cast<std::int64_t>(INT32_MIN) * 2628000, 0));
}

TEST(CmnAbsTime, Multiply)
{
    struct Row {
        AbsTime a, b, product;
    };
    const std::vector<Row> table = {
        {AbsTime(1, kHalf), AbsTime(10000000, 0), AbsTime(15000000, 0)},
        {AbsTime(2, 0), AbsTime(3, 0), AbsTime(6, 0)},
        {AbsTime(0, kHalf), AbsTime(0, kHalf), AbsTime(0, 1ull << 62)},
        {AbsTime(-2, 0), AbsTime(3, 0), AbsTime(-6, 0)},
        {AbsTime(-2, 0), AbsTime(-3, 0), AbsTime(6, 0)},
        {AbsTime(0, 1), AbsTime(0, kHalf), AbsTime(0, 1)},  // half a unit rounds up
        {AbsTime(0, 1), AbsTime(0, kHalf - 1), AbsTime(0, 0)},
        {AbsTime(-1, UINT64_MAX), AbsTime(0, kHalf), AbsTime(-1, UINT64_MAX)},  // -2^-64 × 0.5
        {AbsTime(1, 0), AbsTime::maximum(), AbsTime::maximum()},
    };
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(i);
        AbsTime a = table[i].a;
        AbsTime::multiply(a, table[i].b);
        EXPECT_EQ(a.seconds(), table[i].product.seconds());
        EXPECT_EQ(a.fraction(), table[i].product.fraction());
    }
}

TEST(CmnAbsTime, ArithmeticWraps)
{
    // Addition carries from the fraction into the seconds and wraps at 2^128, so maximum plus one
    // unit is minimum. Negating half a second gives -1 second plus half.
    EXPECT_EQ(AbsTime(0, UINT64_MAX) + AbsTime(0, 1), AbsTime(1, 0));
    EXPECT_EQ(AbsTime(1, 0) - AbsTime(0, 1), AbsTime(0, UINT64_MAX));
    EXPECT_EQ(AbsTime::maximum() + AbsTime(0, 1), AbsTime::minimum());
    EXPECT_EQ(-AbsTime(0, kHalf), AbsTime(-1, kHalf));
    EXPECT_LT(AbsTime(-1, UINT64_MAX), AbsTime(0, 0));
}

TEST_F(CmnAbsTimeUtc, ToLocalCalendarTime)
{
    struct Row {
        AbsTime sinceUnix;
        bool round;
        int second, minute, year;
    };
    // With round set, values go to the nearest whole second and halves go to even; without it the
    // fraction is dropped toward zero. Thus 10.5 gives 10 and 11.5 gives 12, 59.5 plus one unit
    // reaches minute 1, and -0.75 rounded lands on 23:59:59 of tm_year 69.
    const std::vector<Row> table = {
        {AbsTime(10, kHalf), true, 10, 0, 70},
        {AbsTime(11, kHalf), true, 12, 0, 70},
        {AbsTime(11, 1ull << 62), true, 11, 0, 70},
        {AbsTime(11, 3ull << 62), false, 11, 0, 70},
        {AbsTime(11, 3ull << 62), true, 12, 0, 70},
        {AbsTime(59, kHalf + 1), true, 0, 1, 70},
        {AbsTime(-1, 3ull << 62), false, 0, 0, 70},  // 0.25 s before: toward zero
        {AbsTime(-1, 3ull << 62), true, 0, 0, 70},
        {AbsTime(-1, 1ull << 62), false, 0, 0, 70},  // 0.75 s before
        {AbsTime(-1, 1ull << 62), true, 59, 59, 69},
        {AbsTime(-2, kHalf), true, 58, 59, 69},      // -1.5 s: halves go to even
    };
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(i);
        std::tm out{};
        qv::cmn::osdep::absTimeToLocalTm(out, AbsTime::unixEpoch() + table[i].sinceUnix, table[i].round);
        EXPECT_EQ(out.tm_sec, table[i].second);
        EXPECT_EQ(out.tm_min, table[i].minute);
        EXPECT_EQ(out.tm_year, table[i].year);
    }
    std::tm date{};
    qv::cmn::osdep::absTimeToLocalTm(date, AbsTime(3786912000, 0), false);  // 2024-01-01
    EXPECT_EQ(date.tm_year, 124);
    EXPECT_EQ(date.tm_mon, 0);
    EXPECT_EQ(date.tm_mday, 1);
}

TEST_F(CmnAbsTimeUtc, ToLocalFailsBeyondTheCalendar)
{
    std::tm out{};
    try {
        // Both ends of the range throw OutOfRange, and file() carries the module name.
        qv::cmn::osdep::absTimeToLocalTm(out, AbsTime::maximum(), true);
        FAIL() << "converted";
    } catch (const ex::OutOfRange& e) {
        EXPECT_STREQ(e.file(), "AbsTimeToString");
    }
    EXPECT_THROW(qv::cmn::osdep::absTimeToLocalTm(out, AbsTime::minimum(), false), ex::OutOfRange);
}

TEST_F(CmnAbsTimeUtc, FromLocalCalendarTime)
{
    std::tm tm{};
    tm.tm_year = 124;
    tm.tm_mon = 0;
    tm.tm_mday = 1;
    tm.tm_isdst = 0;
    const std::tm before = tm;
    // The caller's tm must come back byte for byte unchanged.
    EXPECT_EQ(qv::cmn::osdep::LocalDateTimeToAbsTime(tm), AbsTime(3786912000, 0));
    EXPECT_EQ(std::memcmp(&tm, &before, sizeof tm), 0);  // not normalised

    tm.tm_mon = 12;  // normalised by mktime into the next year
    // Month 12 of 2024 is January 2025, 366 days later because 2024 is a leap year.
    EXPECT_EQ(qv::cmn::osdep::LocalDateTimeToAbsTime(tm), AbsTime(3786912000 + 366LL * 86400, 0));

    std::tm epoch{};
    epoch.tm_year = 70;
    epoch.tm_mday = 1;
    // The epoch itself and a date before it are rejected, while one second past the epoch converts
    // to 2082844801.
    EXPECT_THROW(qv::cmn::osdep::LocalDateTimeToAbsTime(epoch), ex::OutOfRange);
    std::tm old{};
    old.tm_year = 60;
    old.tm_mday = 1;
    try {
        qv::cmn::osdep::LocalDateTimeToAbsTime(old);
        FAIL() << "converted";
    } catch (const ex::OutOfRange& e) {
        EXPECT_STREQ(e.file(), "LocalDateTimeToAbsTime");
    }
    epoch.tm_sec = 1;
    EXPECT_EQ(qv::cmn::osdep::LocalDateTimeToAbsTime(epoch), AbsTime(2082844801, 0));
}

}  // namespace
