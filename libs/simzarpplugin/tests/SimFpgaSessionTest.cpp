/*
 * Tests the simulated FPGA session and its traditional attribute view, each opened through
 * HostFixture. The cases cover state changes, reads and queries that answer with zeros, and array
 * and FIFO calls that zero exactly the requested count. They also cover the shared acquisition
 * pool: how it grows, refusing sizes that overflow, and use from several threads. Further cases
 * check clone, lifetimes beyond the list, and the numeric and string attribute rules, including
 * what each call does when the status already holds an error.
 */
#include <gtest/gtest.h>
#include <qvzarp/codes.h>
#include <simzarpplugin/simfpgasession.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "HostFixture.h"

namespace {

using simzarptest::HostFixture;
using simzarptest::SessionPtr;
using simzarptest::TraditionalPtr;

class SimFpgaSessionTest : public HostFixture {};

// A status that already holds an error, used to see which calls skip their work.
nQVAPALS100::tStatus failedStatus() {
    nQVAPALS100::tStatus status;
    status.setCode(-52024, "earlier", "earlier.cpp", 9);
    return status;
}

// Traced states: open gives 1; stateChange52 gives 3, then stateChange53 gives 2, and
// stateChange50 gives 0. After that, stateChange53 and stateChange51 leave it at 0.
TEST_F(SimFpgaSessionTest, IdentityStateAndNeutralAnswers) {
    SessionPtr session = open();
    EXPECT_EQ(session->getInterfaceVersion(), 2);
    EXPECT_EQ(session->getState(), 1);
    session->stateChange52();
    EXPECT_EQ(session->getState(), 3);
    session->stateChange53();
    EXPECT_EQ(session->getState(), 2);
    session->stateChange50();
    EXPECT_EQ(session->getState(), 0);
    session->stateChange53();
    session->stateChange51();
    EXPECT_EQ(session->getState(), 0);

    EXPECT_EQ(session->echo(0xDEADBEEFu), 0xDEADBEEFu);
    int anchor = 0;
    void* target = nullptr;
    session->echoPointer(0, &anchor, target);
    EXPECT_EQ(target, &anchor);
    EXPECT_STREQ(session->queryText(), "");

    // Each query zeroes the outputs it is given and accepts null pointers without fault.
    std::uint64_t u64 = 77;
    std::uint32_t u32 = 77;
    session->query107(0, &u64);
    EXPECT_EQ(u64, 0u);
    u64 = 77;
    session->query108(&u32, &u64);
    EXPECT_EQ(u32, 0u);
    EXPECT_EQ(u64, 0u);
    session->query108(nullptr, nullptr);
    session->query107(0, nullptr);
    // Member pointers run the same checks on both queries, which share one signature.
    for (auto query : {&qvzarp::IFpgaSession::query109, &qvzarp::IFpgaSession::query110}) {
        u32 = 77;
        (session.get()->*query)(1, 2, &u32);
        EXPECT_EQ(u32, 0u);
        (session.get()->*query)(1, 2, nullptr);
    }
    u32 = 77;
    session->query111(0, u32);
    EXPECT_EQ(u32, 0u);

    // Scalar reads return zero, and writes are accepted without touching the status.
    EXPECT_EQ(session->readBool(0), false);
    EXPECT_EQ(session->readI64(0), 0);
    EXPECT_EQ(session->readU32(0), 0u);
    EXPECT_EQ(session->readSgl(0), 0.0f);
    EXPECT_EQ(session->readDbl(0), 0.0);
    session->writeDbl(0, 1.5);
    nQVAPALS100::tStatus status;
    const std::uint16_t words[3] = {1, 2, 3};
    session->writeArrayU16(0, words, 3, 0, status);
    EXPECT_EQ(status.code, 0);
}

// Count 4 on a six-element array zeroes the first four and leaves 5 and 6. A failed status leaves
// the array as it was.
TEST_F(SimFpgaSessionTest, ArrayReadZeroesExactlyCountElements) {
    SessionPtr session = open();
    std::int32_t values[6] = {1, 2, 3, 4, 5, 6};
    nQVAPALS100::tStatus status;
    session->readArrayI32(0, values, 4, 0, status);
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(std::vector<std::int32_t>(values, values + 6), (std::vector<std::int32_t>{0, 0, 0, 0, 5, 6}));

    std::int32_t untouched[4] = {1, 2, 3, 4};
    nQVAPALS100::tStatus failed = failedStatus();
    session->readArrayI32(0, untouched, 4, 0, failed);
    EXPECT_EQ(untouched[0], 1);
    EXPECT_EQ(untouched[3], 4);
    EXPECT_EQ(failed.code, -52024);

    session->readArrayI32(0, nullptr, 4, 0, status);  // a null array is no fault
    double doubles[2] = {1.0, 2.0};
    session->readArrayDbl(0, doubles, 2, 0, status);
    EXPECT_EQ(doubles[1], 0.0);
    EXPECT_EQ(status.code, 0);
}

// Count 0 reports remaining 1 and writes nothing. Count 8 zeroes data[0..7], reports remaining 0
// and leaves data[8]. A failed status leaves the data and reports the whole count, 8, as
// remaining. timedOut is always cleared.
TEST_F(SimFpgaSessionTest, FifoReadAndWriteNeverTimeOut) {
    SessionPtr session = open();
    bool timedOut = true;
    std::size_t remaining = 99;
    nQVAPALS100::tStatus status;

    std::uint16_t data[10];
    std::fill_n(data, 10, 0xAAAA);
    session->readFifoU16(0, data, 0, 1000, timedOut, &remaining, status);
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(remaining, 1u);
    EXPECT_EQ(data[0], 0xAAAA);

    timedOut = true;
    session->readFifoU16(0, data, 8, 1000, timedOut, &remaining, status);
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(remaining, 0u);
    EXPECT_TRUE(std::all_of(data, data + 8, [](std::uint16_t v) { return v == 0; }));
    EXPECT_EQ(data[8], 0xAAAA);

    std::fill_n(data, 10, 0xAAAA);
    nQVAPALS100::tStatus failed = failedStatus();
    session->readFifoU16(0, data, 8, 1000, timedOut, &remaining, failed);
    EXPECT_EQ(remaining, 8u);
    EXPECT_EQ(data[0], 0xAAAA);

    session->readFifoU16(0, data, 8, 1000, timedOut, nullptr, status);
    EXPECT_EQ(data[0], 0);

    timedOut = true;
    // Writes report remaining 1 for count 0 and 0 otherwise, whatever the status holds.
    session->writeFifoI8(0, nullptr, 0, 0, timedOut, &remaining, status);
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(remaining, 1u);
    const std::int8_t bytes[5] = {};
    session->writeFifoI8(0, bytes, 5, 0, timedOut, &remaining, failed);
    EXPECT_EQ(remaining, 0u);  // writes do not consult the status
    EXPECT_EQ(status.code, 0);
}

// Collects one acquisition's outputs; timedOut starts true so the test can see it cleared.
struct Acquired {
    std::uint8_t* elements = nullptr;
    std::size_t acquired = 0;
    std::size_t remaining = 0;
    bool timedOut = true;
    std::int64_t code = 0;
};

// Read and write acquisitions are taken from the same pool, as the reuse checks show.
Acquired acquireU8(qvzarp::IFpgaSession180& session, std::size_t count, bool writeSide = false) {
    Acquired result;
    nQVAPALS100::tStatus status;
    if (writeSide) {
        session.acquireFifoWriteElementsU8(0, result.elements, count, 0, result.timedOut, result.acquired,
                                           &result.remaining, status);
    } else {
        session.acquireFifoReadElementsU8(0, result.elements, count, 0, result.timedOut, result.acquired,
                                          &result.remaining, status);
    }
    result.code = status.code;
    return result;
}

// Traced block sizes: 16384 bytes first, then 32768 for 20000, then 49152 for 40000. A request
// that fits the newest block gets that block again; 49153 bytes does not fit 49152 and gets a new
// one.
TEST_F(SimFpgaSessionTest, AcquisitionPoolGrowsInStepsAndKeepsEarlierBlocks) {
    SessionPtr session = open();
    const Acquired first = acquireU8(*session, 100);
    ASSERT_NE(first.elements, nullptr);
    EXPECT_EQ(first.acquired, 100u);
    EXPECT_EQ(first.remaining, 0u);
    EXPECT_FALSE(first.timedOut);
    EXPECT_TRUE(std::all_of(first.elements, first.elements + 16384, [](std::uint8_t b) { return b == 0; }));
    // Filled so the next acquisition can show that a reused block is not zeroed again.
    std::memset(first.elements, 0x5A, 16384);

    // The first block holds 16384 bytes and is handed out again as it is.
    const Acquired again = acquireU8(*session, 16384, true);
    EXPECT_EQ(again.elements, first.elements);
    EXPECT_EQ(again.elements[16383], 0x5A);

    // 20000 bytes: a new zeroed block of 16384 + 16384.
    const Acquired second = acquireU8(*session, 20000);
    ASSERT_NE(second.elements, nullptr);
    EXPECT_NE(second.elements, first.elements);
    EXPECT_EQ(second.elements[0], 0);
    EXPECT_EQ(acquireU8(*session, 32768).elements, second.elements);

    // 40000 bytes: 32768 + 16384 = 49152.
    const Acquired third = acquireU8(*session, 40000);
    EXPECT_NE(third.elements, second.elements);
    EXPECT_EQ(acquireU8(*session, 49152).elements, third.elements);
    EXPECT_NE(acquireU8(*session, 49153).elements, third.elements);

    // Blocks handed out earlier stay valid for the session's life.
    std::memset(first.elements, 1, 16384);
    std::memset(second.elements, 2, 32768);
    std::memset(third.elements, 3, 49152);
    EXPECT_EQ(first.elements[0], 1);
}

// The byte size is count times element width: 10 eight-byte elements are 80 bytes, inside the
// 16384-byte first block. 2049 of them are 16392 bytes, which needs a new block.
TEST_F(SimFpgaSessionTest, AcquisitionCountsElementsOfTheSlotsWidth) {
    SessionPtr session = open();
    std::uint64_t* wide = nullptr;
    bool timedOut = true;
    std::size_t acquired = 0;
    nQVAPALS100::tStatus status;
    // 10 eight-byte elements fit the first block.
    session->acquireFifoWriteElementsU64(0, wide, 10, 0, timedOut, acquired, nullptr, status);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(acquired, 10u);
    // 2049 eight-byte elements (16392 bytes) do not; every kind shares the pool.
    std::uint64_t* wider = nullptr;
    session->acquireFifoReadElementsU64(0, wider, 2049, 0, timedOut, acquired, nullptr, status);
    EXPECT_NE(wider, wide);
    std::fill_n(wider, 2049, ~std::uint64_t{0});
    double* doubles = nullptr;
    session->acquireFifoReadElementsDbl(0, doubles, 2049, 0, timedOut, acquired, nullptr, status);
    // The doubles take the same bytes as the uint64 request, so they reuse that block, still
    // filled with ones.
    EXPECT_EQ(static_cast<void*>(doubles), static_cast<void*>(wider));
    EXPECT_EQ(status.code, 0);
}

// Count 0 hands out null, acquired 0 and remaining 1.
TEST_F(SimFpgaSessionTest, AcquisitionRefusals) {
    SessionPtr session = open();
    // Count 0 with a remaining out: nothing is handed out.
    Acquired none = acquireU8(*session, 0);
    EXPECT_EQ(none.elements, nullptr);
    EXPECT_EQ(none.remaining, 1u);
    EXPECT_EQ(none.acquired, 0u);

    // A failed status hands out nothing and reports the count as remaining.
    std::uint8_t* elements = reinterpret_cast<std::uint8_t*>(&none);
    bool timedOut = true;
    std::size_t acquired = 7;
    std::size_t remaining = 0;
    nQVAPALS100::tStatus failed = failedStatus();
    session->acquireFifoReadElementsU8(0, elements, 5, 0, timedOut, acquired, &remaining, failed);
    EXPECT_EQ(elements, nullptr);
    EXPECT_EQ(acquired, 0u);
    EXPECT_EQ(remaining, 5u);
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(failed.code, -52024);
}

TEST_F(SimFpgaSessionTest, AcquisitionWhoseSizeOverflowsIsRefusedWithoutAllocating) {
    SessionPtr session = open();
    const std::size_t counts[] = {std::numeric_limits<std::size_t>::max(),
                                  std::numeric_limits<std::size_t>::max() / 8 + 1,
                                  (std::size_t{1} << 61) + 1};
    for (std::size_t count : counts) {
        SCOPED_TRACE(count);
        // Starts non-null, so the test can see it cleared.
        std::uint64_t* elements = reinterpret_cast<std::uint64_t*>(&count);
        bool timedOut = true;
        std::size_t acquired = 7;
        std::size_t remaining = 0;
        nQVAPALS100::tStatus status;
        session->acquireFifoWriteElementsU64(0, elements, count, 0, timedOut, acquired, &remaining, status);
        EXPECT_EQ(status.code, -52000);
        EXPECT_STREQ(status.file, "SimFpgaSession");
        EXPECT_EQ(status.line, 629u);
        EXPECT_EQ(elements, nullptr);
        EXPECT_EQ(acquired, 0u);
    }
    // The pool is unharmed.
    EXPECT_EQ(acquireU8(*session, 10).acquired, 10u);
}

// Four threads grow the pool at once, with counts up to 1000+199*97+3*13 = 20342 four-byte
// elements, or 81368 bytes. Each block must hold its whole count. The blocks may be shared, so the
// threads only read, and blocks that are never written still read zero.
TEST_F(SimFpgaSessionTest, ConcurrentAcquisitionsAlwaysGetLargeEnoughBlocks) {
    SessionPtr session = open();
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                const std::size_t count = 1000 + static_cast<std::size_t>(round * 97 + t * 13);
                std::uint32_t* elements = nullptr;
                bool timedOut = true;
                std::size_t acquired = 0;
                nQVAPALS100::tStatus status;
                session->acquireFifoReadElementsU32(0, elements, count, 0, timedOut, acquired, nullptr,
                                                    status);
                if (status.code != 0 || !elements || acquired != count) {
                    ++failures;
                    continue;
                }
                // The block must hold the whole count (checked under ASan);
                // the threads share it, so they only read.
                if (elements[0] != 0 || elements[count - 1] != 0) ++failures;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
}

// The clone starts in state 1 although the original is in state 3. It has its own pool, keeps
// device number 5, ignores the failed status, and keeps working after the original is released.
TEST_F(SimFpgaSessionTest, CloneIsAnIndependentSessionOfTheSameDevice) {
    SessionPtr session = open(5);
    session->stateChange52();
    const Acquired block = acquireU8(*session, 10);
    nQVAPALS100::tStatus failed = failedStatus();  // clone does not consult the status
    SessionPtr copy(session->clone(failed));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getState(), 1);
    EXPECT_NE(acquireU8(*copy, 10).elements, block.elements);
    EXPECT_EQ(traditional(*copy)->getNumericAttribute(qvzarp::kNumericAttributeDeviceNumber), 5u);
    session.reset();
    EXPECT_EQ(copy->echo(4), 4u);
}

// Session and attributes keep answering after the list is released, and the attributes also
// outlive the session.
TEST_F(SimFpgaSessionTest, SessionsOutliveTheirDeviceAndList) {
    SessionPtr session = open(4);
    TraditionalPtr attributes = traditional(*session);
    list_.reset();
    EXPECT_EQ(session->getState(), 1);
    EXPECT_EQ(attributes->getNumericAttribute(qvzarp::kNumericAttributeProductId), 0x7A1Bu);
    session.reset();
    EXPECT_EQ(attributes->getNumericAttribute(qvzarp::kNumericAttributeDeviceNumber), 4u);
}

// Ids 1 and 2 give the opened device number 3 and the fixture's product id. Id 28 gives all ones,
// ids 74 and 91 give 1, and unknown ids give 0.
TEST_F(SimFpgaSessionTest, NumericAttributes) {
    SessionPtr session = open(3);
    TraditionalPtr attributes = traditional(*session);
    const struct {
        std::uint32_t id;
        std::uint32_t value;
    } cases[] = {{1, 3}, {2, 0x7A1B}, {28, 0xFFFFFFFFu}, {74, 1}, {91, 1}, {0, 0}, {17, 0}, {1000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(attributes->getNumericAttribute(c.id), c.value);
    }
    EXPECT_EQ(attributes->echo(12345), 12345u);
    EXPECT_EQ(attributes->query23(), 0);
    EXPECT_EQ(attributes->query32(), 0);
}

// A number never set reads as 0xFFFFFFFF, and the resource name puts that value in decimal after
// "ZARP".
TEST_F(SimFpgaSessionTest, DeviceNumberNeverSetReadsAsAllOnes) {
    nQVAPALS100::tStatus status;
    SessionPtr session(device_->openSession(1, status));
    ASSERT_NE(session, nullptr);
    TraditionalPtr attributes = traditional(*session);
    EXPECT_EQ(attributes->getNumericAttribute(qvzarp::kNumericAttributeDeviceNumber), 0xFFFFFFFFu);
    char text[32];
    std::int32_t length = 0;
    attributes->getStringAttribute(qvzarp::kStringAttributeResourceName, text, sizeof text, &length, status);
    EXPECT_STREQ(text, "ZARP4294967295");
}

// "ZARP3" has length 5 and needs 6 bytes with its terminator, so size 5 fails with
// kErrorBufferTooSmall. The length is still reported, but nothing is written. For an unknown id,
// an empty text is written only when the size is above 0, and the length is not set.
TEST_F(SimFpgaSessionTest, StringAttributesFollowTheBufferRule) {
    SessionPtr session = open(3);
    TraditionalPtr attributes = traditional(*session);
    struct Case {
        const char* name;
        std::uint32_t id;
        std::uint32_t size;
        std::int64_t code;
        std::int32_t length;
        const char* text;  // null: the buffer stays as it was
    };
    const Case cases[] = {
        {"resource name fits", 2, 6, 0, 5, "ZARP3"},
        {"resource name one short", 2, 5, qvzarp::kErrorBufferTooSmall, 5, nullptr},
        {"model name", 0, 64, 0, 7, "Model-A"},
        {"uuid", 17, 64, 0, 6, "uuid-A"},
        {"unknown id writes an empty text", 5, 64, 0, -9, ""},
        {"unknown id with size 0", 5, 0, 0, -9, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[64];
        std::memset(buffer, '#', sizeof buffer);
        std::int32_t length = -9;
        nQVAPALS100::tStatus status;
        attributes->getStringAttribute(c.id, buffer, c.size, &length, status);
        EXPECT_EQ(status.code, c.code);
        EXPECT_EQ(length, c.length);
        if (c.text) {
            EXPECT_STREQ(buffer, c.text);
        } else {
            EXPECT_EQ(buffer[0], '#');
        }
    }

    // Length only, and nothing at all on a failed status.
    std::int32_t length = -9;
    nQVAPALS100::tStatus status;
    // A null buffer with size 0 reports only the length, 5, without error.
    attributes->getStringAttribute(2, nullptr, 0, &length, status);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(status.code, 0);
    length = -9;
    char buffer[8] = "keep";
    nQVAPALS100::tStatus failed = failedStatus();
    // A failed status writes neither the buffer nor the length.
    attributes->getStringAttribute(2, buffer, sizeof buffer, &length, failed);
    EXPECT_EQ(length, -9);
    EXPECT_STREQ(buffer, "keep");
}

}  // namespace
