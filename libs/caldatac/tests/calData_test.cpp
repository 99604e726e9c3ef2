/*
 * Tests the record frame that top-level calibration records share. The frame is a three-byte
 * revision header (revision, compatibleRevision, highestRevision), then the record's own fields,
 * then a u32 count and that many trailing bytes kept as they are. FrameRecord drives readRecord
 * and writeRecord over a u32 and a string. With it the tests check the revision window on read,
 * the header rewrite and writable check on write, how short data is reported on both reader paths,
 * and the throwing deserialize and serialize thunks. Further tests cover default construction, the
 * Uid and cascade codecs, element lists and matrices bounded by a minimum element size, and
 * RawBytes records that refuse every codec call.
 */
#include <caldatac/calData.h>
#include <caldatac/fields.h>

#include <qverr/exception.h>
#include <qvkzl/errors.h>

#include <gtest/gtest.h>

#include <string>

#include "testBytes.h"

namespace {

using CalDataC::RevisionInfo;
using CalDataC::RevisionPolicy;
using CalDataC::Uid;
using qvapal::tStatus;

// kTruncated is the expected code for data that ends inside a record. kTooOld and kTooNew are
// expected for headers outside the policy's revision window.
constexpr std::int64_t kTruncated = qvkzl::kErrorCalDataTruncated;
constexpr std::int64_t kTooOld = qvkzl::kErrorCalDataRevisionTooOld;
constexpr std::int64_t kTooNew = qvkzl::kErrorCalDataRevisionTooNew;

// A top-level record built on the shared frame: a u32 and a string between
// the revision header and the trailing bytes, with the revision rules given.
class FrameRecord : public CalDataC::iCalData {
public:
    explicit FrameRecord(const RevisionPolicy& policy) : policy(policy) {}

    void deserialize(tDataReader& reader) override { CalDataC::deserializeFields(*this, reader); }
    void serialize(tDataWriter& writer) const override { CalDataC::serializeFields(*this, writer); }
    const char* getClassName() const override { return "FrameRecord"; }

    // The lambda returns before the string once the u32 read is fatal, so a failed value read
    // leaves name untouched.
    void readFields(tDataReader& reader, tStatus& status) {
        CalDataC::readRecord(*this, revisionInfo, policy, trailingBytes, reader, status,
                             [this](tDataReader& r, tStatus& s) {
                                 value = r.readU32(s);
                                 if (s.isFatal()) return;
                                 r.readString(name, s);
                             });
    }
    void writeFields(tDataWriter& writer, tStatus& status) const {
        CalDataC::writeRecord(*this, revisionInfo, policy, trailingBytes, writer, status,
                              [this](tDataWriter& w, tStatus& s) {
                                  w.writeU32(value, s);
                                  w.writeString(name, s);
                              });
    }

    // trailingBytes holds whatever follows the fields, so that a write can emit it again byte for
    // byte. revisionInfo is the header as read, and writeFields leaves it unchanged.
    RevisionPolicy policy;
    RevisionInfo revisionInfo;
    std::uint32_t value = 0;
    qvapal::tBasicString name;
    std::vector<std::uint8_t> trailingBytes;
};

const RevisionPolicy kRevision1 = CalDataC::singleRevision(1, "CalDataC/KeyValues");
const RevisionPolicy kRevision2 = CalDataC::singleRevision(2, "CalDataC/CalibrationInfo");
const RevisionPolicy kRevision3 = CalDataC::singleRevision(3, "CalDataC/WidebandEqConfigTable");
// Reads 2..3, writes byte 1 as 2 and raises byte 2 only to 2.
const RevisionPolicy kSelector{2, 3, 3, 3, 2, 2, "CalDataC/QvtolmGroupARfInOutSelector", 36, 37, 54};
// Reads 1..4, writes (4, 1, 4).
const RevisionPolicy kTemperature{1, 4, 4, 4, 1, 4, "CalDataC/TemperatureCorrection", 36, 37, 54};
// Reads 2..3, writes (3, 3, 3), checks on lines 38, 39 and 75.
const RevisionPolicy kDcOffset{2, 3, 3, 3, 3, 3, "CalDataC/IqDcOffsetScalarCalDataStructure", 38, 39, 75};

// value 7, name "ab", no trailing bytes
const Bytes kBody = hex("00 00 00 07 00 00 00 02 61 62 00 00 00 00");

// A read is refused with kTooOld when the revision byte is below the policy's minimum. It is
// refused with kTooNew when the compatibleRevision byte is above what the class reads, and the
// third byte plays no part. With kRevision3, 07 03 07 reads because 7 is at least 3 and 3 is at
// most 3, while 05 04 05 fails on 4 > 3. Each failure is reported at the policy's own file and
// sites, which is why kDcOffset expects different sites.
TEST(RecordFrameRead, RevisionWindows) {
    struct Case {
        const RevisionPolicy* policy;
        const char* header;
        std::int64_t code;
        std::uint64_t line;
    };
    const std::vector<Case> cases = {
        {&kRevision2, "01 01 01", kTooOld, 36},
        {&kRevision2, "02 03 03", kTooNew, 37},
        {&kRevision2, "02 01 02", 0, 0},
        {&kRevision2, "02 02 09", 0, 0},  // byte 2 is not looked at when reading
        {&kRevision1, "01 01 01", 0, 0},
        {&kRevision1, "00 01 01", kTooOld, 36},
        {&kRevision1, "01 02 01", kTooNew, 37},
        {&kRevision1, "00 02 01", kTooOld, 36},  // both fail: the first is kept
        {&kRevision3, "02 02 02", kTooOld, 36},
        {&kRevision3, "03 04 04", kTooNew, 37},
        {&kRevision3, "01 09 09", kTooOld, 36},
        {&kRevision3, "07 03 07", 0, 0},
        {&kRevision3, "05 04 05", kTooNew, 37},
        {&kSelector, "03 03 03", 0, 0},
        {&kSelector, "02 02 02", 0, 0},
        {&kSelector, "02 04 02", kTooNew, 37},
        {&kTemperature, "01 04 04", 0, 0},
        {&kDcOffset, "01 01 01", kTooOld, 38},
        {&kDcOffset, "02 04 04", kTooNew, 39},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.policy->sourceFile) + " " + c.header);
        // Every case puts its header in front of the same body, so a successful read must end
        // exactly at the end of the data.
        const Bytes stored = concat({hex(c.header), kBody});
        FrameRecord record(*c.policy);
        tDataReader reader(stored.data(), stored.size());
        tStatus status;
        record.readFields(reader, status);
        EXPECT_EQ(status.code, c.code);
        if (c.code != 0) {
            EXPECT_STREQ(status.file, c.policy->sourceFile);
            EXPECT_EQ(status.line, c.line);
            EXPECT_STREQ(status.component, "qvorvelvu");
            // A refused record is not read further.
            EXPECT_EQ(record.value, 0u);
        } else {
            EXPECT_EQ(record.value, 7u);
            EXPECT_EQ(str(record.name), "ab");
            EXPECT_EQ(reader.remaining(), 0u);
        }
    }
}

// A write is refused with kTooNew when highestRevision is above what the policy can write.
// Otherwise the writer emits max(revision, policy revision), the policy's compatible revision, and
// max(highestRevision, policy highest). With kRevision3, 05 02 03 becomes 05 03 03, while 05 02 04
// is refused on 4 > 3. kSelector writes 2 as its compatible revision, so 03 03 03 becomes 03 02
// 03.
TEST(RecordFrameWrite, HeaderUpdateAndWritableCheck) {
    struct Case {
        const RevisionPolicy* policy;
        const char* stored;
        const char* written;  // nullptr: refused with kTooNew
        std::uint64_t line;
    };
    const std::vector<Case> cases = {
        {&kRevision2, "02 02 03", nullptr, 54},
        {&kRevision2, "02 00 01", "02 02 02", 0},
        {&kRevision2, "00 00 00", "02 02 02", 0},  // a record created from scratch
        {&kSelector, "02 02 02", "03 02 02", 0},
        {&kSelector, "03 03 03", "03 02 03", 0},
        {&kRevision3, "03 01 02", "03 03 03", 0},
        {&kRevision3, "05 02 03", "05 03 03", 0},
        {&kRevision3, "04 02 03", "04 03 03", 0},
        {&kRevision3, "05 02 04", nullptr, 54},
        {&kRevision3, "07 03 07", nullptr, 54},
        {&kTemperature, "04 01 04", "04 01 04", 0},
        {&kTemperature, "01 01 01", "04 01 04", 0},
        {&kDcOffset, "02 02 02", "03 03 03", 0},
        {&kDcOffset, "03 03 04", nullptr, 75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.policy->sourceFile) + " " + c.stored);
        const Bytes header = hex(c.stored);
        FrameRecord record(*c.policy);
        record.revisionInfo = RevisionInfo(header[0], header[1], header[2]);
        record.value = 7;
        record.name = text("ab");
        std::int64_t code = 0;
        // A refused write produces no bytes at all, because the header check runs before anything
        // is emitted.
        const Bytes out = written([&](tDataWriter& w, tStatus& s) { record.writeFields(w, s); }, &code);
        if (c.written == nullptr) {
            EXPECT_EQ(code, kTooNew);
            EXPECT_TRUE(out.empty());
            // The write is repeated with a bare status to read the refusal's file and line, which
            // written does not hand back.
            tStatus status;
            qvapal::tByteBuffer buffer;
            tDataWriter writer(buffer);
            record.writeFields(writer, status);
            EXPECT_STREQ(status.file, c.policy->sourceFile);
            EXPECT_EQ(status.line, c.line);
        } else {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(out, concat({hex(c.written), kBody}));
        }
        // The record's own header keeps the bytes it had.
        EXPECT_EQ(record.revisionInfo.revision, header[0]);
        EXPECT_EQ(record.revisionInfo.compatibleRevision, header[1]);
        EXPECT_EQ(record.revisionInfo.highestRevision, header[2]);
    }
}

// Wherever the data ends, the frame reports kTruncated and keeps the site of the read that ran
// short. On the direct path that is the reader's own site; on the other path it is the array
// source's site.
TEST(RecordFrameRead, DataEndingAnywhereIsTruncatedWithTheSiteOfTheShortRead) {
    const Bytes full = concat({hex("02 02 02"), kBody});
    struct Case {
        const char* name;
        Bytes stored;
        // On the array-source path a string longer than the data is the
        // error -52012 (line 588), not the end-of-data warning.
        bool stringBeyondSource;
    };
    // full is 17 bytes. Its first 12 bytes stop after one character of the string, and full.end()
    // - 4 stops just before the trailing count. The last case announces 10 trailing bytes but
    // supplies only 3.
    const std::vector<Case> cases = {
        {"no bytes", {}, false},
        {"header cut short", hex("02 02"), false},
        {"header only", hex("02 02 02"), false},
        {"inside the string", Bytes(full.begin(), full.begin() + 12), true},
        {"before the trailing count", Bytes(full.begin(), full.end() - 4), false},
        {"trailing count of 10 with 3 bytes", concat({Bytes(full.begin(), full.end() - 4), u32be(10), hex("01 02 03")}),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            FrameRecord record(kRevision2);
            tDataReader reader(c.stored.data(), c.stored.size());
            tStatus status;
            record.readFields(reader, status);
            EXPECT_EQ(status.code, kTruncated);
            EXPECT_STREQ(status.file, tDataReader::kSourceFile);
        }
        {
            FrameRecord record(kRevision2);
            tArrayReader source(c.stored.data(), c.stored.size());
            tDataReader reader(source);
            tStatus status;
            record.readFields(reader, status);
            if (c.stringBeyondSource) {
                EXPECT_EQ(status.code, qvapal::tStatus::kEndOfData);
                EXPECT_STREQ(status.file, tDataReader::kSourceFile);
                EXPECT_EQ(status.line, 588u);
            } else {
                EXPECT_EQ(status.code, kTruncated);
                EXPECT_STREQ(status.file, tArrayReader::kSourceFile);
                EXPECT_EQ(status.line, 143u);
            }
        }
    }
}

// A record reads only its own frame. The two bytes after it are neither consumed nor checked, so
// records can follow one another in one stream.
TEST(RecordFrameRead, BytesAfterTheRecordAreLeftForTheCaller) {
    const Bytes stored = concat({hex("02 02 02"), kBody, hex("ee ee")});
    FrameRecord record(kRevision2);
    tDataReader reader(stored.data(), stored.size());
    record.deserialize(reader);
    EXPECT_EQ(reader.remaining(), 2u);
}

// Bytes after the known fields are kept on read and written back unchanged, so a read followed by
// a write reproduces the stored record exactly.
TEST(RecordFrameRoundTrip, TrailingBytesComeBackByteForByte) {
    const Bytes stored = concat({hex("02 02 02 00 00 00 07 00 00 00 02 61 62"), u32be(3), hex("aa bb cc")});
    FrameRecord record(kRevision2);
    tArrayReader source(stored.data(), stored.size());
    tDataReader reader(source);
    record.deserialize(reader);
    EXPECT_EQ(record.trailingBytes, hex("aa bb cc"));
    EXPECT_EQ(written([&](tDataWriter& w, tStatus&) { record.serialize(w); }), stored);
}

// The thunks turn a failing status into a qverr::Exception that carries its code, with the failing
// site in what(). Here a two-byte read fails inside the reader, and under kRevision2 a header with
// highestRevision 3 fails the writable check, naming the policy's file.
TEST(RecordFrameThunks, NegativeStatusesAreThrownWithTheirSite) {
    const Bytes stored = hex("02 02");
    FrameRecord record(kRevision2);
    tDataReader reader(stored.data(), stored.size());
    try {
        record.deserialize(reader);
        FAIL() << "no exception";
    } catch (const qverr::Exception& error) {
        EXPECT_EQ(error.code(), kTruncated);
        const std::string payload = error.what();
        EXPECT_NE(payload.find(tDataReader::kSourceFile), std::string::npos) << payload;
        EXPECT_NE(payload.find("288"), std::string::npos) << payload;
    }

    FrameRecord tooNew(kRevision2);
    tooNew.revisionInfo = RevisionInfo(2, 2, 3);
    qvapal::tByteBuffer buffer;
    tDataWriter writer(buffer);
    try {
        tooNew.serialize(writer);
        FAIL() << "no exception";
    } catch (const qverr::Exception& error) {
        EXPECT_EQ(error.code(), kTooNew);
        EXPECT_NE(std::string(error.what()).find("CalDataC/CalibrationInfo"), std::string::npos);
    }
}

// Default construction zeroes every scalar and leaves every list empty, so a new RevisionInfo
// starts as 00 00 00.
TEST(RecordSkeleton, ConstructionZeroesScalarsAndTheHeader) {
    const RevisionInfo header;
    EXPECT_EQ(header.revision, 0);
    EXPECT_EQ(header.compatibleRevision, 0);
    EXPECT_EQ(header.highestRevision, 0);
    const Uid uid;
    EXPECT_EQ(uid.type, 0);
    EXPECT_EQ(uid.instance, 0);
    const CalDataC::CascadeUids cascade;
    EXPECT_EQ(cascade.id, 0u);
    EXPECT_TRUE(cascade.uids.empty());
    EXPECT_STREQ(header.getClassName(), "RevisionInfo");
    EXPECT_STREQ(uid.getClassName(), "Uid");
    EXPECT_STREQ(cascade.getClassName(), "CascadeUids");
}

TEST(RecordSkeleton, RevisionInfoReadsAndWritesItsThreeBytes) {
    const Bytes stored = hex("02 03 04");
    RevisionInfo header;
    tDataReader reader(stored.data(), stored.size());
    header.deserialize(reader);
    EXPECT_EQ(header.revision, 2);
    EXPECT_EQ(header.compatibleRevision, 3);
    EXPECT_EQ(header.highestRevision, 4);
    EXPECT_EQ(written([&](tDataWriter& w, tStatus&) { header.serialize(w); }), stored);
    // Applied to 02 03 04, updateForWrite(1, 1, 9) keeps revision at max(2, 1) = 2. It sets
    // compatibleRevision to 1 and highestRevision to max(4, 9) = 9.
    header.updateForWrite(1, 1, 9);
    EXPECT_EQ(header.revision, 2);
    EXPECT_EQ(header.compatibleRevision, 1);
    EXPECT_EQ(header.highestRevision, 9);
}

// ---------------------------------------------------------------------------
// Identifiers

TEST(RecordIdentifiers, UidIsThreeBytes) {
    // A Uid is stored as its 16-bit type, most significant byte first, then its one-byte instance,
    // so Uid(0x1234, 5) becomes 12 34 05.
    const Uid uid(0x1234, 5);
    EXPECT_EQ(written([&](tDataWriter& w, tStatus&) { uid.serialize(w); }), hex("12 34 05"));
    const Bytes stored = hex("12 34 05");
    Uid back;
    tDataReader reader(stored.data(), stored.size());
    back.deserialize(reader);
    EXPECT_EQ(back, uid);

    const Bytes cut = hex("12 34");
    tDataReader short_(cut.data(), cut.size());
    tStatus status;
    // Uid::readFields reports a short read as kTruncated by itself, with no finishRead call
    // needed.
    back.readFields(short_, status);
    EXPECT_EQ(status.code, kTruncated);
}

TEST(RecordIdentifiers, UidAndCascadeLists) {
    const std::vector<Uid> uids = {Uid(0x1234, 5), Uid(0xffff, 0xff)};
    // A Uid list is a u32 count followed by three bytes per element. The cascade list below is a
    // u32 id, a u32 count, then four bytes per entry.
    const Bytes stored = hex("00 00 00 02 12 34 05 ff ff ff");
    EXPECT_EQ(written([&](tDataWriter& w, tStatus& s) { w.writeVectorUid(uids, s); }), stored);
    std::vector<Uid> back;
    tDataReader reader(stored.data(), stored.size());
    tStatus status;
    reader.readVectorUid(back, status);
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(back, uids);

    CalDataC::CascadeUids cascade;
    cascade.id = 7;
    cascade.uids = {1, 2};
    const Bytes cascadeBytes = hex("00 00 00 07 00 00 00 02 00 00 00 01 00 00 00 02");
    EXPECT_EQ(written([&](tDataWriter& w, tStatus&) { cascade.serialize(w); }), cascadeBytes);
    CalDataC::CascadeUids cascadeBack;
    tDataReader cascadeReader(cascadeBytes.data(), cascadeBytes.size());
    cascadeBack.deserialize(cascadeReader);
    EXPECT_EQ(cascadeBack.id, 7u);
    EXPECT_EQ(cascadeBack.uids, (std::vector<std::uint32_t>{1, 2}));
}

// readElements refuses a count whose minimum size exceeds the remaining data, and does so before
// touching the list. Three Uids need 9 bytes but only 6 follow the count. With one byte per
// element the count passes, and then the third Uid's own read runs short.
TEST(RecordIdentifiers, ElementListsAreBoundedByTheirSmallestElement) {
    // Count 3, two complete Uids.
    const Bytes stored = hex("00 00 00 03 00 01 01 00 02 02");
    {
        // With the exact element size the count cannot be backed: the list
        // is left alone.
        std::vector<Uid> out{Uid(9, 9)};
        tDataReader reader(stored.data(), stored.size());
        tStatus status;
        CalDataC::readElements(out, reader, status, CalDataC::minEncodedSize<Uid>());
        // finishRead turns the reader's end-of-data warning from the refused count into
        // kTruncated.
        CalDataC::finishRead(status);
        EXPECT_EQ(status.code, kTruncated);
        EXPECT_EQ(out, (std::vector<Uid>{Uid(9, 9)}));
    }
    {
        // With the default lower bound of one byte the list is sized first
        // and the third element runs short.
        std::vector<Uid> out;
        tDataReader reader(stored.data(), stored.size());
        tStatus status;
        CalDataC::readElements(out, reader, status);
        EXPECT_EQ(status.code, kTruncated);
        EXPECT_EQ(out, (std::vector<Uid>{Uid(1, 1), Uid(2, 2), Uid()}));
    }
}

// A matrix is written as its row count, its column count, then the cells row by row, and a 3-D
// array adds a leading plane count. A row whose length differs from the first row's is refused
// with kErrorSoftwareFault, and nothing is written.
TEST(RecordIdentifiers, ElementMatricesRoundTripAndRefuseRaggedRows) {
    const std::vector<std::vector<Uid>> matrix = {{Uid(1, 1), Uid(2, 2)}, {Uid(3, 3), Uid(4, 4)}};
    const Bytes stored = written([&](tDataWriter& w, tStatus& s) { CalDataC::writeElementMatrix(matrix, w, s); });
    EXPECT_EQ(stored, hex("00 00 00 02 00 00 00 02 00 01 01 00 02 02 00 03 03 00 04 04"));
    std::vector<std::vector<Uid>> back;
    tDataReader reader(stored.data(), stored.size());
    tStatus status;
    CalDataC::readElementMatrix(back, reader, status, CalDataC::minEncodedSize<Uid>());
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(back, matrix);

    std::int64_t code = 0;
    const std::vector<std::vector<Uid>> ragged = {{Uid(1, 1)}, {}};
    EXPECT_TRUE(written([&](tDataWriter& w, tStatus& s) { CalDataC::writeElementMatrix(ragged, w, s); }, &code).empty());
    EXPECT_EQ(code, qvkzl::kErrorSoftwareFault);

    const std::vector<std::vector<std::vector<Uid>>> cube = {{{Uid(1, 2)}}};
    const Bytes cubeBytes = written([&](tDataWriter& w, tStatus& s) { CalDataC::writeElement3DArray(cube, w, s); });
    EXPECT_EQ(cubeBytes, hex("00 00 00 01 00 00 00 01 00 00 00 01 00 01 02"));
    std::vector<std::vector<std::vector<Uid>>> cubeBack;
    tDataReader cubeReader(cubeBytes.data(), cubeBytes.size());
    // status is reused here; it still holds 0 from the matrix read.
    CalDataC::readElement3DArray(cubeBack, cubeReader, status, CalDataC::minEncodedSize<Uid>());
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(cubeBack, cube);
}

// ---------------------------------------------------------------------------
// Records kept as bytes

TEST(RawBytesRecords, CodecSlotsAlwaysRefuse) {
    // RawBytes keeps a record as plain bytes under a numeric data type. Whatever that type is, the
    // class name is the base's.
    CalDataC::RawBytes<77> record;
    EXPECT_EQ(record.dataType(), 77);
    EXPECT_STREQ(record.getClassName(), "RawBytesBase");
    CalDataC::RawBytes<10015> other;
    EXPECT_STREQ(other.getClassName(), "RawBytesBase");

    struct Case {
        const char* name;
        std::function<void()> call;
        const char* line;
    };
    const Bytes none;
    tDataReader reader(none.data(), none.size());
    qvapal::tByteBuffer buffer;
    tDataWriter writer(buffer);
    // Each codec entry point throws kErrorSoftwareFault with a payload naming the file, line,
    // component and message, and nothing reaches the writer's buffer.
    const std::vector<Case> cases = {
        {"deserialize", [&] { record.deserialize(reader); }, "24"},
        {"serialize", [&] { record.serialize(writer); }, "37"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            FAIL() << "no exception";
        } catch (const qverr::Exception& error) {
            EXPECT_EQ(error.code(), qvkzl::kErrorSoftwareFault);
            const std::string payload = error.what();
            EXPECT_NE(payload.find("\"CalDataC/CalDataCRawBytes\""), std::string::npos) << payload;
            EXPECT_NE(payload.find(std::string("\"line\":") + c.line), std::string::npos) << payload;
            EXPECT_NE(payload.find("\"kzlator_qvOrvelVudEVIExpert\""), std::string::npos) << payload;
            EXPECT_NE(payload.find("\"this function should not be called\""), std::string::npos) << payload;
        }
    }
    EXPECT_EQ(buffer.length(), 0u);
}

}  // namespace
