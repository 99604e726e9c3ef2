/*
 * Tests the typed calibration record wrapper. It parses a record once from its stored bytes, and
 * every inner failure turns into one generic deserialisation error that leaves the bytes in place.
 * Records are written back either byte for byte as stored or anew by the record class after a
 * parse. Raw-byte record classes never parse. The tests also cover allocation failures while
 * serialising and, in debug builds, the check that stops two threads from using one record.
 * recordOver builds the records from byte vectors, raisedBy captures the thrown errors, and the
 * tests compare those errors field by field.
 */
#include <teshdataserver/CalDataStructWrapper.h>

#include <qvkzl/errors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include <qvtestsupport/AllocationProbe.h>
#include "testSupport.h"

using qvtestsupport::AllocationProbe;

namespace {

using TeshDataServer::ConfigDataKey;
using TeshDataServer::ConfigDataType;
using TeshDataServer::UidKey;
using Record = TeshDataServer::CalDataStructWrapper<TestRecord>;
using RawRecord84 = TeshDataServer::CalDataStructWrapper<CalDataC::RawBytes<84>>;

// This is the record type given to the records under test. It reappears as the DataType usage in
// their errors.
constexpr ConfigDataType kType{4711};
// This is the out-of-memory code the wrapper reports, the same value the registry header names for
// allocation failures.
constexpr std::int32_t kOutOfMemory = -52000;

// A key whose text shows every part.
const ConfigDataKey kKey(UidKey{0x1A2, 7, 3}, "dev");
// The type is printed in lowercase hex, then come the instance and the reserved byte, then the
// quoted descriptor. The reserved part appears here because it is non-zero; compare the partition
// key used further down, whose text has none.
const char kKeyText[] = "UID type 0x1a2 instance 7 reserved: 3 Device Descriptor \"dev\"";

// Builds a record of class T whose stored, unparsed content is the given bytes. By default it uses
// the test type and key.
template <class T>
TeshDataServer::CalDataStructWrapper<T> recordOver(const Bytes& bytes, ConfigDataType type = kType,
                                                   const ConfigDataKey& key = kKey) {
    qvapal::tBasicString stored = byteString(bytes);
    return TeshDataServer::CalDataStructWrapper<T>(type, key, 0, stored);
}

// Serialises into a fresh string and returns the result as a byte vector.
Bytes serialized(const TeshDataServer::ConfigData& record) {
    qvapal::tBasicString out;
    record.serialize(out);
    return bytesOf(out);
}

// Checks that the record is still unparsed and still holds exactly these bytes. This proves a
// failure neither parsed the record partly nor dropped its content.
void expectStored(const TeshDataServer::ConfigData& record, const Bytes& bytes) {
    EXPECT_FALSE(record.isDeserialized());
    EXPECT_EQ(bytesOf(record.storedBytes()), bytes);
}

// The deserialisation failure as every record reports it.
void expectDeserializationFailure(const RaisedError& error, ConfigDataType type, const std::string& keyText) {
    // Every deserialisation failure must carry the invalid-data code, the wrapper's source
    // location, component and translator. Its ordered data must be the fixed elaboration, then the
    // type as an int32, then the key text.
    EXPECT_EQ(error.code, qvkzl::kErrorEEPROMDataInvalid);
    EXPECT_EQ(error.errorConstant, "qvkzl::kErrorEEPROMDataInvalid");
    EXPECT_EQ(error.file, "DataServer/CalDataStructWrapper");
    EXPECT_EQ(error.line, 86);
    EXPECT_EQ(error.component, "qvorvelvudeviexpert");
    EXPECT_EQ(error.translator, "kzlator_qvOrvelVudEVIExpert");
    const std::vector<OrderedElement> expected{
        elaboration("unknown failure at device data deserialization."),
        usage("DataType", std::to_string(static_cast<std::int32_t>(type)), "int32_t"),
        usage("key", keyText, "string"),
    };
    EXPECT_EQ(error.orderedData, expected);
}

// Record classes whose reader throws something other than a status.
enum class Throws { badAlloc, standardError, integer };

template <Throws kind>
class ThrowingRecord : public CalDataC::iCalData {
public:
    // The switch covers every Throws value, so this reader always throws and never reads from the
    // reader it is given.
    void deserialize(tDataReader&) override {
        switch (kind) {
            case Throws::badAlloc:
                throw std::bad_alloc();
            case Throws::standardError:
                throw std::runtime_error("reader failed");
            case Throws::integer:
                // Throwing a plain int checks that even values that are not exceptions are caught
                // and replaced.
                throw 42;
        }
    }
    void serialize(tDataWriter&) const override {}
    const char* getClassName() const override { return "ThrowingRecord"; }
};

// ---------------------------------------------------------------------------

TEST(TypedRecord, ParsesOnceAndReleasesTheStoredBytes) {
    // Revision {2, 2, 2} is the one TestRecord itself writes, as the serialise test below shows,
    // so this parse succeeds and consumes every byte.
    auto record = recordOver<TestRecord>(storedTestRecord(0xDEADBEEF, "gain", {2, 2, 2}, {0xAA, 0xBB}));
    record.deserialize();

    EXPECT_TRUE(record.isDeserialized());
    EXPECT_EQ(record.calData.value, 0xDEADBEEFu);
    EXPECT_EQ(record.calData.name.view(), "gain");
    EXPECT_EQ(record.calData.trailingBytes, (Bytes{0xAA, 0xBB}));
    // After a successful parse, the stored bytes are given up entirely: no data pointer, no
    // capacity, no length and no failure flag.
    EXPECT_EQ(record.storedBytes().data(), nullptr);
    EXPECT_EQ(record.storedBytes().capacity(), 0u);
    EXPECT_EQ(record.storedBytes().length(), 0u);
    EXPECT_FALSE(record.storedBytes().allocationFailed());

    // A parsed record does not read again: a change to the object stays.
    record.calData.value = 1;
    record.deserialize();
    EXPECT_EQ(record.calData.value, 1u);
}

TEST(TypedRecord, BytesLeftAfterTheRecordAreRefusedAndKept) {
    // With one and five extra bytes, the error's uint64 usage must report exactly that count.
    for (const std::size_t extra : {std::size_t{1}, std::size_t{5}}) {
        SCOPED_TRACE(extra);
        const Bytes bytes = concat({storedTestRecord(3, "x"), Bytes(extra, 0xEE)});
        auto record = recordOver<TestRecord>(bytes);

        // Two attempts show that a refused parse leaves the record able to fail the same way
        // again, with its bytes and unparsed state intact.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const RaisedError error = raisedBy([&] { record.deserialize(); });
            EXPECT_EQ(error.code, qvkzl::kErrorSoftwareFault);
            EXPECT_EQ(error.errorConstant, "qvkzl::kErrorSoftwareFault");
            EXPECT_EQ(error.file, "DataServer/CalDataStructWrapper");
            EXPECT_EQ(error.line, 94);
            EXPECT_EQ(error.component, "qvorvelvudeviexpert");
            const std::vector<OrderedElement> expected{
                elaboration("unexpected remaining data after deserialization: bytes"),
                usage("kUsageTypeValue", std::to_string(extra), "uint64_t"),
            };
            EXPECT_EQ(error.orderedData, expected);
            expectStored(record, bytes);
        }
        // Written back as stored, the extra bytes included.
        EXPECT_EQ(serialized(record), bytes);
    }
}

TEST(TypedRecord, EveryInnerFailureBecomesOneDeserializationError) {
    const Bytes complete = storedTestRecord(7, "name");
    struct Case {
        const char* what;
        Bytes bytes;
        const char* innerConstant;  // must not survive into the error
    };
    // The cases are truncation at three points and revisions on both sides of the accepted range.
    // Each inner constant must not appear in the payload; only the generic invalid-data error is
    // raised.
    const Case cases[] = {
        {"no bytes", {}, "kErrorCalDataTruncated"},
        {"cut inside the header", {2, 2}, "kErrorCalDataTruncated"},
        {"cut inside the string", Bytes(complete.begin(), complete.end() - 6), "kErrorCalDataTruncated"},
        {"revision too old", storedTestRecord(7, "name", {1, 1, 1}), "kErrorCalDataRevisionTooOld"},
        {"revision too new", storedTestRecord(7, "name", {3, 3, 3}), "kErrorCalDataRevisionTooNew"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto record = recordOver<TestRecord>(c.bytes);
        for (int attempt = 0; attempt < 2; ++attempt) {
            const RaisedError error = raisedBy([&] { record.deserialize(); });
            expectDeserializationFailure(error, kType, kKeyText);
            EXPECT_EQ(error.payload.find(c.innerConstant), std::string::npos) << error.payload;
            expectStored(record, c.bytes);
        }
        // Bytes that failed to parse are still written back unchanged.
        EXPECT_EQ(serialized(record), c.bytes);
    }
}

TEST(TypedRecord, ExceptionsOfAnyTypeFromTheReaderAreReplaced) {
    const Bytes bytes{1, 2, 3};
    auto badAlloc = recordOver<ThrowingRecord<Throws::badAlloc>>(bytes);
    auto standardError = recordOver<ThrowingRecord<Throws::standardError>>(bytes);
    auto integer = recordOver<ThrowingRecord<Throws::integer>>(bytes);
    // The records are held through the base class, so one loop drives all three template
    // instances.
    TeshDataServer::ConfigData* records[] = {&badAlloc, &standardError, &integer};
    for (TeshDataServer::ConfigData* record : records) {
        const RaisedError error = raisedBy([&] { record->deserialize(); });
        expectDeserializationFailure(error, kType, kKeyText);
        // The runtime_error's own message must not reach the error payload.
        EXPECT_EQ(error.payload.find("reader failed"), std::string::npos);
        expectStored(*record, bytes);
    }
}

TEST(TypedRecord, KeyTextOfARecordFromAPartitionEndsInTwoQuotes) {
    // This key has reserved byte 0 and no descriptor, so its text leaves out the reserved part and
    // ends with an empty quoted descriptor.
    auto record = recordOver<TestRecord>({}, ConfigDataType{66}, ConfigDataKey(UidKey{0x90, 1, 0}));
    const RaisedError error = raisedBy([&] { record.deserialize(); });
    expectDeserializationFailure(error, ConfigDataType{66}, "UID type 0x90 instance 1 Device Descriptor \"\"");
}

TEST(TypedRecord, UnparsedRecordsAreWrittenBackByteForByte) {
    // Bytes that would not parse are handed back all the same.
    const Bytes bytes{0x00, 0xFF, 0x10, 0x00, 0x7F};
    auto record = recordOver<TestRecord>(bytes);

    // The output string starts with 64 unrelated bytes, so the check below can tell replacing from
    // appending.
    qvapal::tBasicString out = byteString(Bytes(64, 0x55));
    record.serialize(out);
    EXPECT_EQ(bytesOf(out), bytes);  // replaced, not appended
    record.serialize(out);
    EXPECT_EQ(bytesOf(out), bytes);
    expectStored(record, bytes);

    // A record with no stored bytes writes an empty string, which also clears the five bytes left
    // in out.
    auto empty = recordOver<TestRecord>({});
    empty.serialize(out);
    EXPECT_EQ(out.length(), 0u);
}

TEST(TypedRecord, ParsedRecordsAreWrittenAnewByTheRecordClass) {
    // Stored with compatible revision 1; the record class writes 2, 2, 2.
    const Bytes stored = storedTestRecord(0x01020304, "ab", {2, 1, 2}, {9});
    auto record = recordOver<TestRecord>(stored);
    record.deserialize();

    const Bytes expected = storedTestRecord(0x01020304, "ab", {2, 2, 2}, {9});
    qvapal::tBasicString out = byteString(Bytes(100, 0x55));
    record.serialize(out);
    EXPECT_EQ(bytesOf(out), expected);
    // A second write gives the same bytes, so serialise leaves the parsed state untouched.
    record.serialize(out);
    EXPECT_EQ(bytesOf(out), expected);

    // The object is written, not the bytes once stored.
    record.calData.value = 0x0A0B0C0D;
    // After a change to the parsed field, the output follows the object rather than the stored
    // bytes.
    EXPECT_EQ(serialized(record), storedTestRecord(0x0A0B0C0D, "ab", {2, 2, 2}, {9}));
}

TEST(RawByteRecord, NeverParsesAndKeepsItsBytes) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"no bytes", {}},
        {"bytes of a complete record of another class", storedTestRecord(1, "a")},
        {"arbitrary bytes", {0xDE, 0xAD}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Type 84 matches the RawBytes<84> class, whose dataType() reports the same number.
        auto record = recordOver<CalDataC::RawBytes<84>>(c.bytes, ConfigDataType{84});
        EXPECT_TRUE(record.keepsRawBytes());
        EXPECT_EQ(record.calData.dataType(), 84);
        // The raw-byte class reports its base class name rather than one that includes its number.
        EXPECT_STREQ(record.calData.getClassName(), "RawBytesBase");

        for (int attempt = 0; attempt < 2; ++attempt) {
            const RaisedError error = raisedBy([&] { record.deserialize(); });
            expectDeserializationFailure(error, ConfigDataType{84}, kKeyText);
            // The raw-byte class's own refusal text is replaced by the generic deserialisation
            // failure.
            EXPECT_EQ(error.payload.find("this function should not be called"), std::string::npos);
            expectStored(record, c.bytes);
        }
        qvapal::tBasicString out = byteString({1, 2, 3});
        record.serialize(out);
        EXPECT_EQ(bytesOf(out), c.bytes);
        record.serialize(out);
        EXPECT_EQ(bytesOf(out), c.bytes);
    }
}

TEST(RawByteRecord, OnlyRawByteClassesKeepTheirBytes) {
    // Keeping raw bytes depends on the record class, not on the bytes: empty records of other
    // classes do not keep them.
    EXPECT_TRUE(recordOver<CalDataC::RawBytes<10015>>({}, ConfigDataType{10015}).keepsRawBytes());
    EXPECT_FALSE(recordOver<TestRecord>({}).keepsRawBytes());
    EXPECT_FALSE(recordOver<ThrowingRecord<Throws::integer>>({}).keepsRawBytes());
}

TEST(TypedRecordSerialize, OutputThatCannotGrowIsAnErrorNotStaleBytes) {
    {
        SCOPED_TRACE("unparsed record: copying the stored bytes fails");
        const Bytes bytes(40, 0x11);
        auto record = recordOver<TestRecord>(bytes);
        qvapal::tBasicString out = byteString({7, 7, 7});
        RaisedError error;
        {
            // The probe refuses only requests of the stored size plus one, the size the copy into
            // out asks for here. Exactly one refusal must happen.
            auto probe = AllocationProbe::refuseExactly(bytes.size() + 1);
            error = raisedBy([&] { record.serialize(out); });
            EXPECT_EQ(probe.refused(), 1u);
        }
        EXPECT_EQ(error.code, kOutOfMemory);
        EXPECT_EQ(error.file, "DataServer/CalDataStructWrapper");
        EXPECT_EQ(out.length(), 0u);  // the old content is not handed back
        expectStored(record, bytes);
        record.serialize(out);  // with memory it works again
        EXPECT_EQ(bytesOf(out), bytes);
    }
    {
        SCOPED_TRACE("parsed record: copying the written bytes fails");
        const Bytes stored = storedTestRecord(5, "gain");
        auto record = recordOver<TestRecord>(stored);
        record.deserialize();
        // The whole output fits the buffer's first reservation, so the only
        // request of its size is the copy into the caller's string.
        ASSERT_LE(stored.size(), sizeof(TestRecord));
        // This guards against the refused size also matching the write buffer's first reservation,
        // which would make the probe fail the wrong allocation.
        ASSERT_NE(stored.size() + 1, sizeof(TestRecord));
        qvapal::tBasicString out = byteString({7, 7, 7});
        RaisedError error;
        {
            auto probe = AllocationProbe::refuseExactly(stored.size() + 1);
            error = raisedBy([&] { record.serialize(out); });
            EXPECT_EQ(probe.refused(), 1u);
        }
        EXPECT_EQ(error.code, kOutOfMemory);
        EXPECT_EQ(out.length(), 0u);
        // The record itself is unharmed: with memory available, it serialises to the stored bytes
        // again.
        EXPECT_EQ(serialized(record), stored);
    }
    {
        SCOPED_TRACE("parsed record: the write buffer cannot be reserved");
        auto record = recordOver<TestRecord>(storedTestRecord(5, "gain"));
        record.deserialize();
        qvapal::tBasicString out = byteString({7, 7, 7});
        RaisedError error;
        {
            // Refusing the first reservation, of sizeof(TestRecord) bytes, makes serialise fail
            // before anything reaches out.
            auto probe = AllocationProbe::refuseExactly(sizeof(TestRecord));
            error = raisedBy([&] { record.serialize(out); });
        }
        EXPECT_EQ(error.code, kOutOfMemory);
        EXPECT_EQ(bytesOf(out), (Bytes{7, 7, 7}));  // untouched: nothing was written
    }
    {
        SCOPED_TRACE("parsed record: the write buffer cannot grow");
        // A 4096-byte name forces the write buffer to grow past 1024 bytes, where the probe
        // refuses every larger request.
        auto record = recordOver<TestRecord>(storedTestRecord(5, std::string(4096, 'n')));
        record.deserialize();
        qvapal::tBasicString out = byteString({7, 7, 7});
        RaisedError error;
        {
            auto probe = AllocationProbe::refuseAbove(1024);
            error = raisedBy([&] { record.serialize(out); });
        }
        EXPECT_EQ(error.code, kOutOfMemory);
        // A failure while growing also leaves out as it was.
        EXPECT_EQ(bytesOf(out), (Bytes{7, 7, 7}));
    }
}

#ifndef NDEBUG
// A record class whose reader waits until the test lets it go on.
class BlockingRecord : public CalDataC::iCalData {
public:
    // entered tells the test that the reader is running, and release lets the reader return. Both
    // are static, so the test can reach them without the record.
    static std::atomic<bool> entered;
    static std::atomic<bool> release;

    void deserialize(tDataReader&) override {
        entered = true;
        // The 60-second deadline stops the reader from hanging the test run if release is never
        // set.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!release && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void serialize(tDataWriter&) const override {}
    const char* getClassName() const override { return "BlockingRecord"; }
};
std::atomic<bool> BlockingRecord::entered{false};
std::atomic<bool> BlockingRecord::release{false};

// Polls the flag every millisecond for up to 60 seconds and returns its final value, which is
// false on timeout.
bool waitFor(const std::atomic<bool>& flag) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!flag && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return flag;
}

#endif

TEST(TypedRecordDeathTest, DebugBuildsStopASecondThreadUsingTheSameRecord) {
#ifdef NDEBUG
    GTEST_SKIP() << "the one-thread-at-a-time check exists in debug builds only";
#else
    // The threadsafe style re-runs the test binary for each death statement, so each child process
    // starts with both static flags false.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The first thread sits inside deserialise. The main thread then enters deserialise or
    // serialise on the same record, and the debug check must stop the process with the message
    // below.
    const auto overlap = [](bool serializeSecond) {
        auto record = recordOver<BlockingRecord>({});
        std::thread first([&] { record.deserialize(); });
        if (waitFor(BlockingRecord::entered)) {
            qvapal::tBasicString out;
            if (serializeSecond) {
                record.serialize(out);
            } else {
                record.deserialize();
            }
        }
        // This line is reached only if the check did not stop the process. It releases the first
        // thread so that join returns.
        BlockingRecord::release = true;
        first.join();
    };
    EXPECT_DEATH(overlap(false), "calibration record used by two threads at once");
    EXPECT_DEATH(overlap(true), "calibration record used by two threads at once");

    // One thread after another is fine.
    BlockingRecord::release = true;
    auto record = recordOver<BlockingRecord>({});
    std::thread first([&] { record.deserialize(); });
    first.join();
    record.deserialize();
    EXPECT_TRUE(record.isDeserialized());
#endif
}

}  // namespace
