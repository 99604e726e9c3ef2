/*
 * Tests the tDataReader and tDataWriter codec. Golden bytes cover each scalar, string, list,
 * matrix and 3-D array, written big-endian unless byte swapping is turned off. Each value is read
 * back over both reader paths: a reader on a raw pointer (direct) and a reader over a tArrayReader
 * (array source). The short-data tests fix how each path reports data that ends early: the direct
 * path sets an end-of-data warning, keeps its position and still serves later reads that fit,
 * while the array-source path stops. Count tests check that container counts are bounded by the
 * remaining bytes, and zero-width shapes by a per-parse element budget, so hostile counts fail
 * without large allocations. Writer tests check that a negative status, a failed string allocation
 * or a ragged shape writes nothing further.
 */
#include <caldatac/codec.h>

#include <qvkzl/errors.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include <qvtestsupport/AllocationProbe.h>
#include "testBytes.h"

using qvtestsupport::AllocationProbe;

namespace {

using qvapal::tStatus;
using Matrix = std::vector<std::vector<double>>;
using Array3 = std::vector<std::vector<std::vector<float>>>;

// The warning raised when a read needs more bytes than remain. An error stops every later read,
// while this warning lets the direct path go on.
constexpr std::int64_t kWarning = tDataReader::kEndOfDataWarning;

// Checks the code, the file and the line the status recorded when it was raised.
void expectRaisedAt(const tStatus& status, std::int64_t code, const char* file, std::uint64_t line) {
    EXPECT_EQ(status.code, code);
    EXPECT_STREQ(status.file, file);
    EXPECT_EQ(status.line, line);
    EXPECT_STREQ(status.component, "qvorvelvu");  // the first 9 characters are kept
}

// Runs `body` once over a reader on the direct path and once over a reader
// on the array-source path of the same bytes.
void onBothPaths(const Bytes& bytes, const std::function<void(tDataReader&, const char* path)>& body) {
    {
        // Each path gets a fresh reader over the same bytes, so body starts at position 0 both
        // times.
        tDataReader reader(bytes.data(), bytes.size());
        body(reader, "direct");
    }
    {
        tArrayReader source(bytes.data(), bytes.size());
        tDataReader reader(source);
        body(reader, "array source");
    }
}

// Cell callbacks for the 3-D array calls. The minimum encoded cell size, 4, is passed separately
// at each read3DArrayOf call.
void f32Cell(float& cell, tDataReader& reader, tStatus& status) { cell = reader.readF32(status); }
void writeF32Cell(const float& cell, tDataWriter& writer, tStatus& status) { writer.writeF32(cell, status); }

// Each case writes one value, compares the output with stored, which is hex spaced per byte, then
// reads the bytes back through readBack.
struct GoldenCase {
    const char* name;
    std::function<void(tDataWriter&, tStatus&)> write;
    std::string stored;
    // Reads the value back and checks it.
    std::function<void(tDataReader&, tStatus&)> readBack;
};

const std::vector<GoldenCase>& goldenCases() {
    // Built once as a static. Integers and floats are big-endian, and strings and lists start with
    // a u32 count. A time stamp is a signed 64-bit part then an unsigned 64-bit part, so
    // AbsTime(-1, 5) is eight ff bytes followed by 5.
    static const std::vector<GoldenCase> cases = {
        {"u8", [](tDataWriter& w, tStatus& s) { w.writeU8(0xAB, s); }, "ab",
         [](tDataReader& r, tStatus& s) { EXPECT_EQ(r.readU8(s), 0xAB); }},
        {"u16", [](tDataWriter& w, tStatus& s) { w.writeU16(0x1234, s); }, "12 34",
         [](tDataReader& r, tStatus& s) { EXPECT_EQ(r.readU16(s), 0x1234); }},
        {"u32", [](tDataWriter& w, tStatus& s) { w.writeU32(0x01020304, s); }, "01 02 03 04",
         [](tDataReader& r, tStatus& s) { EXPECT_EQ(r.readU32(s), 0x01020304u); }},
        {"i32", [](tDataWriter& w, tStatus& s) { w.writeI32(-2, s); }, "ff ff ff fe",
         [](tDataReader& r, tStatus& s) { EXPECT_EQ(r.readI32(s), -2); }},
        {"u64", [](tDataWriter& w, tStatus& s) { w.writeU64(0x0102030405060708ull, s); }, "01 02 03 04 05 06 07 08",
         [](tDataReader& r, tStatus& s) { EXPECT_EQ(r.readU64(s), 0x0102030405060708ull); }},
        {"f32", [](tDataWriter& w, tStatus& s) { w.writeF32(1.0f, s); }, "3f 80 00 00",
         [](tDataReader& r, tStatus& s) { EXPECT_EQ(r.readF32(s), 1.0f); }},
        {"f64", [](tDataWriter& w, tStatus& s) { w.writeF64(1.0, s); }, "3f f0 00 00 00 00 00 00",
         [](tDataReader& r, tStatus& s) { EXPECT_EQ(r.readF64(s), 1.0); }},
        {"bool", [](tDataWriter& w, tStatus& s) { w.writeBool(true, s); }, "01",
         [](tDataReader& r, tStatus& s) { EXPECT_TRUE(r.readBool(s)); }},
        {"complex", [](tDataWriter& w, tStatus& s) { w.writeComplexF64({1.0, -2.0}, s); },
         "3f f0 00 00 00 00 00 00 c0 00 00 00 00 00 00 00",
         [](tDataReader& r, tStatus& s) { EXPECT_EQ(r.readComplexF64(s), std::complex<double>(1.0, -2.0)); }},
        {"time stamp", [](tDataWriter& w, tStatus& s) { w.writeTimestamp(qv::cmn::AbsTime(1, 1ull << 63), s); },
         "00 00 00 00 00 00 00 01 80 00 00 00 00 00 00 00",
         [](tDataReader& r, tStatus& s) { EXPECT_EQ(r.readTimestamp(s), qv::cmn::AbsTime(1, 1ull << 63)); }},
        {"time stamp before 1904", [](tDataWriter& w, tStatus& s) { w.writeTimestamp(qv::cmn::AbsTime(-1, 5), s); },
         "ff ff ff ff ff ff ff ff 00 00 00 00 00 00 00 05",
         [](tDataReader& r, tStatus& s) { EXPECT_EQ(r.readTimestamp(s), qv::cmn::AbsTime(-1, 5)); }},
        {"empty string", [](tDataWriter& w, tStatus& s) { w.writeString(qvapal::tBasicString(), s); }, "00 00 00 00",
         [](tDataReader& r, tStatus& s) {
             auto out = text("old");
             // readString replaces the previous contents, so reading an empty string clears "old".
             r.readString(out, s);
             EXPECT_EQ(str(out), "");
         }},
        {"string", [](tDataWriter& w, tStatus& s) { w.writeString(text("abc"), s); }, "00 00 00 03 61 62 63",
         [](tDataReader& r, tStatus& s) {
             qvapal::tBasicString out;
             r.readString(out, s);
             EXPECT_EQ(str(out), "abc");
         }},
        {"string with NUL bytes", [](tDataWriter& w, tStatus& s) { w.writeString(text(std::string("a\0b", 3)), s); },
         "00 00 00 03 61 00 62",
         [](tDataReader& r, tStatus& s) {
             qvapal::tBasicString out;
             r.readString(out, s);
             EXPECT_EQ(str(out), std::string("a\0b", 3));
         }},
        {"vector u8", [](tDataWriter& w, tStatus& s) { w.writeVectorU8({1, 2}, s); }, "00 00 00 02 01 02",
         [](tDataReader& r, tStatus& s) {
             Bytes out;
             r.readVectorU8(out, s);
             EXPECT_EQ(out, (Bytes{1, 2}));
         }},
        {"vector u16", [](tDataWriter& w, tStatus& s) { w.writeVectorU16({0x1234, 0xfffe}, s); },
         "00 00 00 02 12 34 ff fe",
         [](tDataReader& r, tStatus& s) {
             std::vector<std::uint16_t> out;
             r.readVectorU16(out, s);
             EXPECT_EQ(out, (std::vector<std::uint16_t>{0x1234, 0xfffe}));
         }},
        {"vector u32", [](tDataWriter& w, tStatus& s) { w.writeVectorU32({7}, s); }, "00 00 00 01 00 00 00 07",
         [](tDataReader& r, tStatus& s) {
             std::vector<std::uint32_t> out{1, 2, 3};
             // Reading replaces the list instead of appending to it: {1, 2, 3} becomes {7}.
             r.readVectorU32(out, s);
             EXPECT_EQ(out, (std::vector<std::uint32_t>{7}));
         }},
        {"vector i32", [](tDataWriter& w, tStatus& s) { w.writeVectorI32({-1, 2}, s); },
         "00 00 00 02 ff ff ff ff 00 00 00 02",
         [](tDataReader& r, tStatus& s) {
             std::vector<std::int32_t> out;
             r.readVectorI32(out, s);
             EXPECT_EQ(out, (std::vector<std::int32_t>{-1, 2}));
         }},
        {"vector f32", [](tDataWriter& w, tStatus& s) { w.writeVectorF32({1.0f}, s); }, "00 00 00 01 3f 80 00 00",
         [](tDataReader& r, tStatus& s) {
             std::vector<float> out;
             r.readVectorF32(out, s);
             EXPECT_EQ(out, (std::vector<float>{1.0f}));
         }},
        {"vector f64", [](tDataWriter& w, tStatus& s) { w.writeVectorF64({-2.0}, s); },
         "00 00 00 01 c0 00 00 00 00 00 00 00",
         [](tDataReader& r, tStatus& s) {
             std::vector<double> out;
             r.readVectorF64(out, s);
             EXPECT_EQ(out, (std::vector<double>{-2.0}));
         }},
        {"vector bool", [](tDataWriter& w, tStatus& s) { w.writeVectorBool({true, false, true}, s); },
         "00 00 00 03 01 00 01",
         [](tDataReader& r, tStatus& s) {
             std::vector<bool> out;
             r.readVectorBool(out, s);
             EXPECT_EQ(out, (std::vector<bool>{true, false, true}));
         }},
        {"vector complex", [](tDataWriter& w, tStatus& s) { w.writeVectorComplexF64({{1.0, -2.0}}, s); },
         "00 00 00 01 3f f0 00 00 00 00 00 00 c0 00 00 00 00 00 00 00",
         [](tDataReader& r, tStatus& s) {
             std::vector<std::complex<double>> out;
             r.readVectorComplexF64(out, s);
             EXPECT_EQ(out, (std::vector<std::complex<double>>{{1.0, -2.0}}));
         }},
        {"vector string", [](tDataWriter& w, tStatus& s) { w.writeVectorString({text("a"), text("")}, s); },
         "00 00 00 02 00 00 00 01 61 00 00 00 00",
         [](tDataReader& r, tStatus& s) {
             std::vector<qvapal::tBasicString> out;
             r.readVectorString(out, s);
             ASSERT_EQ(out.size(), 2u);
             EXPECT_EQ(str(out[0]), "a");
             EXPECT_EQ(str(out[1]), "");
         }},
        {"empty matrix", [](tDataWriter& w, tStatus& s) { w.writeMatrixF64({}, s); }, "00 00 00 00 00 00 00 00",
         [](tDataReader& r, tStatus& s) {
             Matrix out{{1.0}};
             // An empty matrix is stored as 0 rows and 0 columns, and reading it clears what was
             // there before.
             r.readMatrixF64(out, s);
             EXPECT_TRUE(out.empty());
         }},
        {"matrix 2 x 3",
         [](tDataWriter& w, tStatus& s) { w.writeMatrixF64({{1.0, 2.0, 3.0}, {4.0, 5.0, 6.0}}, s); },
         "00 00 00 02 00 00 00 03 "
         "3f f0 00 00 00 00 00 00 40 00 00 00 00 00 00 00 40 08 00 00 00 00 00 00 "
         "40 10 00 00 00 00 00 00 40 14 00 00 00 00 00 00 40 18 00 00 00 00 00 00",
         [](tDataReader& r, tStatus& s) {
             Matrix out;
             r.readMatrixF64(out, s);
             EXPECT_EQ(out, (Matrix{{1.0, 2.0, 3.0}, {4.0, 5.0, 6.0}}));
         }},
        {"matrix of empty rows", [](tDataWriter& w, tStatus& s) { w.writeMatrixF64({{}, {}}, s); },
         "00 00 00 02 00 00 00 00",
         [](tDataReader& r, tStatus& s) {
             Matrix out;
             // Two rows of zero columns come back as two empty rows, not as an empty matrix, so
             // the row count survives even with no cells.
             r.readMatrixF64(out, s);
             EXPECT_EQ(out, (Matrix{{}, {}}));
         }},
        {"matrix f32", [](tDataWriter& w, tStatus& s) { w.writeMatrixF32({{1.0f}}, s); },
         "00 00 00 01 00 00 00 01 3f 80 00 00",
         [](tDataReader& r, tStatus& s) {
             std::vector<std::vector<float>> out;
             r.readMatrixF32(out, s);
             EXPECT_EQ(out, (std::vector<std::vector<float>>{{1.0f}}));
         }},
        {"matrix complex", [](tDataWriter& w, tStatus& s) { w.writeMatrixComplexF64({{{1.0, -2.0}}}, s); },
         "00 00 00 01 00 00 00 01 3f f0 00 00 00 00 00 00 c0 00 00 00 00 00 00 00",
         [](tDataReader& r, tStatus& s) {
             std::vector<std::vector<std::complex<double>>> out;
             r.readMatrixComplexF64(out, s);
             EXPECT_EQ(out, (std::vector<std::vector<std::complex<double>>>{{{1.0, -2.0}}}));
         }},
        {"3-D array 2 x 1 x 2",
         [](tDataWriter& w, tStatus& s) { w.write3DArrayOf(Array3{{{1.0f, 2.0f}}, {{3.0f, 4.0f}}}, writeF32Cell, s); },
         "00 00 00 02 00 00 00 01 00 00 00 02 3f 80 00 00 40 00 00 00 40 40 00 00 40 80 00 00",
         [](tDataReader& r, tStatus& s) {
             Array3 out;
             // 4 is the minimum encoded size of a cell, which the reader uses to bound the shape
             // against the remaining bytes.
             r.read3DArrayOf(out, 4, f32Cell, s);
             EXPECT_EQ(out, (Array3{{{1.0f, 2.0f}}, {{3.0f, 4.0f}}}));
         }},
        {"empty 3-D array", [](tDataWriter& w, tStatus& s) { w.write3DArrayOf(Array3{}, writeF32Cell, s); },
         "00 00 00 00 00 00 00 00 00 00 00 00",
         [](tDataReader& r, tStatus& s) {
             Array3 out{{{1.0f}}};
             r.read3DArrayOf(out, 4, f32Cell, s);
             EXPECT_TRUE(out.empty());
         }},
        {"3-D array of empty planes", [](tDataWriter& w, tStatus& s) { w.write3DArrayOf(Array3{{}, {}}, writeF32Cell, s); },
         "00 00 00 02 00 00 00 00 00 00 00 00",
         [](tDataReader& r, tStatus& s) {
             Array3 out;
             // Two planes of zero rows keep their plane count, just as empty matrix rows keep
             // their row count.
             r.read3DArrayOf(out, 4, f32Cell, s);
             EXPECT_EQ(out, (Array3{{}, {}}));
         }},
    };
    return cases;
}

// Each golden case must write exactly its stored bytes with code 0, then read back on both paths
// and stop at the end of the data.
TEST(CodecGolden, WritesTheStoredBytesAndReadsThemBackOnBothPaths) {
    for (const auto& golden : goldenCases()) {
        SCOPED_TRACE(golden.name);
        std::int64_t code = -1;
        const Bytes stored = written(golden.write, &code);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(stored, hex(golden.stored));
        onBothPaths(stored, [&](tDataReader& reader, const char* path) {
            SCOPED_TRACE(path);
            tStatus status;
            golden.readBack(reader, status);
            EXPECT_EQ(status.code, 0);
            EXPECT_EQ(reader.remaining(), 0u);
            EXPECT_EQ(reader.position(), stored.size());
        });
    }
}

// Any non-zero byte reads as true, so 02 and ff both become true, and writing them again produces
// 01.
TEST(CodecGolden, AnyNonZeroByteReadsAsTrueAndIsWrittenBackAsOne) {
    const Bytes stored = hex("00 00 00 03 02 ff 00");
    onBothPaths(stored, [&](tDataReader& reader, const char*) {
        tStatus status;
        std::vector<bool> flags;
        reader.readVectorBool(flags, status);
        EXPECT_EQ(flags, (std::vector<bool>{true, true, false}));
        EXPECT_EQ(written([&](tDataWriter& w, tStatus& s) { w.writeVectorBool(flags, s); }),
                  hex("00 00 00 03 01 01 00"));
    });
}

TEST(CodecByteOrder, WithoutSwapBytesValuesAreInHostOrder) {
    qvapal::tByteBuffer buffer;
    // Passing false turns byte swapping off, so values are written in host order instead of the
    // big-endian order of the golden cases.
    tDataWriter writer(buffer, false);
    tStatus status;
    writer.writeU32(0x01020304, status);
    std::uint32_t expected = 0x01020304;
    Bytes host(4);
    std::memcpy(host.data(), &expected, 4);
    // Comparing with a memcpy of the value gives the host's byte order on any machine.
    EXPECT_EQ(bytesOf(buffer), host);

    tDataReader reader(host.data(), host.size(), false);
    EXPECT_EQ(reader.readU32(status), 0x01020304u);
    EXPECT_EQ(status.code, 0);
}

TEST(CodecByteOrder, WithoutSwapBytesListsAndMatricesAreInHostOrder) {
    // Lists and matrices convert whole runs at once: both orders must hold.
    const std::vector<std::uint16_t> shorts{0x0102, 0xa0b0};
    const Matrix cells{{1.5, -2.0}, {3.25, 4.0}};
    qvapal::tByteBuffer buffer;
    tDataWriter writer(buffer, false);
    tStatus status;
    writer.writeVectorU16(shorts, status);
    writer.writeMatrixF64(cells, status);
    ASSERT_EQ(status.code, 0);

    // 48 bytes in all: the list count, two u16 values, the row and column counts, then four
    // doubles row by row.
    Bytes host(4 + 2 * 2 + 8 + 4 * 8);
    const std::uint32_t two = 2;
    std::memcpy(host.data(), &two, 4);
    std::memcpy(host.data() + 4, shorts.data(), 4);
    std::memcpy(host.data() + 8, &two, 4);
    std::memcpy(host.data() + 12, &two, 4);
    std::memcpy(host.data() + 16, cells[0].data(), 16);
    std::memcpy(host.data() + 32, cells[1].data(), 16);
    EXPECT_EQ(bytesOf(buffer), host);

    tDataReader reader(host.data(), host.size(), false);
    std::vector<std::uint16_t> shortsBack;
    Matrix cellsBack;
    reader.readVectorU16(shortsBack, status);
    reader.readMatrixF64(cellsBack, status);
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(shortsBack, shorts);
    EXPECT_EQ(cellsBack, cells);
}

TEST(CodecShortData, AMatrixWhoseColumnCountRunsShortIsShapedAsRowsOfNoColumnsOnBothPaths) {
    // Rows read, columns short: the shape admitted is rows x 0 on both paths.
    onBothPaths(hex("00 00 00 02 00 00"), [](tDataReader& reader, const char*) {
        tStatus status;
        Matrix out;
        reader.readMatrixF64(out, status);
        EXPECT_EQ(status.code, kWarning);
        EXPECT_EQ(out, (Matrix{{}, {}}));
    });
}

// ---------------------------------------------------------------------------
// Short data

TEST(CodecShortData, DirectPathReportsTheWarningKeepsThePositionAndGoesOn) {
    const Bytes stored = hex("12 34 56");
    tDataReader reader(stored.data(), stored.size());
    tStatus status;
    // The u32 needs 4 bytes but only 3 remain. It reads as 0, raises the warning and leaves the
    // position at 0 instead of consuming the partial bytes.
    EXPECT_EQ(reader.readU32(status), 0u);
    expectRaisedAt(status, kWarning, tDataReader::kSourceFile, 288);
    EXPECT_EQ(reader.position(), 0u);
    // A shorter value that still fits is read after the warning.
    EXPECT_EQ(reader.readU16(status), 0x1234);
    EXPECT_EQ(reader.position(), 2u);
    // A later read that succeeds does not clear the warning.
    EXPECT_EQ(status.code, kWarning);
}

TEST(CodecShortData, ArraySourcePathStopsAtTheWarning) {
    const Bytes stored = hex("12 34 56");
    tArrayReader source(stored.data(), stored.size());
    tDataReader reader(source);
    tStatus status;
    EXPECT_EQ(reader.readU32(status), 0u);
    // The same three bytes read through a tArrayReader raise the warning at the array source's
    // site instead.
    expectRaisedAt(status, kWarning, tArrayReader::kSourceFile, 143);
    // Nothing more is read once the warning is set.
    EXPECT_EQ(reader.readU8(status), 0);
    // Once the warning is set, remaining() reports 0 and later reads return 0.
    EXPECT_EQ(reader.remaining(), 0u);
}

TEST(CodecShortData, AnErrorStopsEveryRead) {
    const Bytes stored = hex("00 00 00 03 61 62 63");
    onBothPaths(stored, [&](tDataReader& reader, const char*) {
        tStatus status;
        // A negative code set before any read turns every reader call into a no-op. The string,
        // list and matrix keep their contents, the position stays at 0, and the code is not
        // overwritten.
        status.setCode(-1, "c", "f", 1);
        auto out = text("keep");
        reader.readString(out, status);
        std::vector<std::uint32_t> list{9};
        reader.readVectorU32(list, status);
        Matrix matrix{{1.0}};
        reader.readMatrixF64(matrix, status);
        EXPECT_EQ(reader.readU32(status), 0u);
        EXPECT_EQ(str(out), "keep");
        EXPECT_EQ(list, (std::vector<std::uint32_t>{9}));
        EXPECT_EQ(matrix, (Matrix{{1.0}}));
        EXPECT_EQ(reader.position(), 0u);
        EXPECT_EQ(status.code, -1);
    });
}

TEST(CodecShortData, TimeStampReadsAllFourWordsOnTheDirectPath) {
    // 12 bytes: the first three words are read, the fourth runs short.
    const Bytes stored = hex("00 00 00 00 00 00 00 07 80 00 00 00");
    tDataReader reader(stored.data(), stored.size());
    tStatus status;
    // The short fourth word reads as 0, which equals the expected low half here, and the position
    // stops after the 12 bytes that were read.
    EXPECT_EQ(reader.readTimestamp(status), qv::cmn::AbsTime(7, 1ull << 63));
    EXPECT_EQ(status.code, kWarning);
    EXPECT_EQ(reader.position(), 12u);
}

// The length is 5 but only 2 bytes follow. The array source raises kEndOfData, an error, and
// empties the string. The direct path raises the warning after consuming the 4-byte length.
TEST(CodecStrings, LengthBeyondTheDataOnBothPaths) {
    const Bytes stored = hex("00 00 00 05 61 62");
    {
        tArrayReader source(stored.data(), stored.size());
        tDataReader reader(source);
        tStatus status;
        auto out = text("old");
        reader.readString(out, status);
        expectRaisedAt(status, qvapal::tStatus::kEndOfData, tDataReader::kSourceFile, 588);
        EXPECT_EQ(str(out), "");
    }
    {
        tDataReader reader(stored.data(), stored.size());
        tStatus status;
        auto out = text("old");
        reader.readString(out, status);
        expectRaisedAt(status, kWarning, tDataReader::kSourceFile, 322);
        // Checked before the string is sized: it is left as it was.
        EXPECT_EQ(str(out), "old");
        EXPECT_EQ(reader.position(), 4u);
    }
}

TEST(CodecStrings, ShortLengthLeavesTheStringOnTheDirectPath) {
    // Two bytes cannot hold the u32 length, so the string keeps "old" and the warning points at
    // the scalar read's site.
    const Bytes stored = hex("00 00");
    tDataReader reader(stored.data(), stored.size());
    tStatus status;
    auto out = text("old");
    reader.readString(out, status);
    expectRaisedAt(status, kWarning, tDataReader::kSourceFile, 288);
    EXPECT_EQ(str(out), "old");
}

// ---------------------------------------------------------------------------
// Counts bounded by the remaining bytes

TEST(CodecBounds, ACountTheDataCannotHoldLeavesTheContainerUnchanged) {
    // Count 5, data for 2 elements.
    const Bytes stored = hex("00 00 00 05 00 00 00 01 00 00 00 02");
    onBothPaths(stored, [&](tDataReader& reader, const char*) {
        tStatus status;
        std::vector<std::uint32_t> out{42};
        reader.readVectorU32(out, status);
        EXPECT_EQ(status.code, kWarning);
        EXPECT_EQ(out, (std::vector<std::uint32_t>{42}));
        // The count was consumed; the 8 element bytes after it were not.
        EXPECT_EQ(reader.remaining(), 8u);
    });
}

TEST(CodecBounds, ACountThatFitsIsRead) {
    const Bytes stored = hex("00 00 00 02 00 00 00 01 00 00 00 02");
    tDataReader reader(stored.data(), stored.size());
    tStatus status;
    std::vector<std::uint32_t> out;
    reader.readVectorU32(out, status);
    // A count of 2 with 8 bytes remaining is read in full.
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(out, (std::vector<std::uint32_t>{1, 2}));
}

// Shapes whose elements take no bytes are bounded by the parse's element
// budget (stream size + kElementAllowance), charged at every level.
TEST(CodecBounds, ZeroWidthShapesReadAsWrittenWithinTheElementBudget) {
    // The budget is the stream size plus kElementAllowance. An 8-byte matrix stream admits up to
    // kBudget8 zero-column rows; a 12-byte 3-D stream admits planes plus rows up to kBudget12.
    // Zero rows charge nothing, so 0 x 0xffffffff is admitted. Two planes of 0xffffffff rows go
    // over the budget.
    constexpr std::uint32_t kBudget8 = 8 + tDataReader::kElementAllowance;     // 8-byte stream
    constexpr std::uint32_t kBudget12 = 12 + tDataReader::kElementAllowance;   // 12-byte stream
    struct Case {
        const char* name;
        Bytes stored;
        bool admitted;
    };
    const std::vector<Case> cases = {
        // More rows of 0 columns than the stream has bytes: valid, read as written.
        {"matrix 9 x 0", concat({u32be(9), u32be(0)}), true},
        {"matrix budget x 0", concat({u32be(kBudget8), u32be(0)}), true},
        {"matrix budget+1 x 0", concat({u32be(kBudget8 + 1), u32be(0)}), false},
        {"matrix 0 x huge", concat({u32be(0), u32be(0xffffffff)}), true},
        {"3-D 13 x 0 x 0", concat({u32be(13), u32be(0), u32be(0)}), true},
        {"3-D 1 x 13 x 0", concat({u32be(1), u32be(13), u32be(0)}), true},
        // planes + rows: 1 + (budget - 1) objects fit, one more does not.
        {"3-D 1 x (budget-1) x 0", concat({u32be(1), u32be(kBudget12 - 1), u32be(0)}), true},
        {"3-D 1 x budget x 0", concat({u32be(1), u32be(kBudget12), u32be(0)}), false},
        {"3-D 2 x huge x 0", concat({u32be(2), u32be(0xffffffff), u32be(0)}), false},
        {"3-D huge x huge x 0", concat({u32be(0xffffffff), u32be(0xffffffff), u32be(0)}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        onBothPaths(c.stored, [&](tDataReader& reader, const char* path) {
            SCOPED_TRACE(path);
            tStatus status;
            // Decodes the big-endian u32 at the given byte offset, giving the stored plane or row
            // count.
            const auto extent = [&](std::size_t at) {
                return std::uint32_t{c.stored[at]} << 24 | std::uint32_t{c.stored[at + 1]} << 16 |
                       std::uint32_t{c.stored[at + 2]} << 8 | c.stored[at + 3];
            };
            const std::size_t d0 = extent(0);
            const std::size_t d1 = extent(4);
            // The 8-byte cases hold a matrix shape and the 12-byte cases a 3-D shape.
            if (c.stored.size() == 8) {
                Matrix out{{7.0}};
                reader.readMatrixF64(out, status);
                if (c.admitted) {
                    ASSERT_EQ(out.size(), d0);
                    for (const auto& row : out) EXPECT_TRUE(row.empty());
                } else {
                    // A refused shape leaves the container exactly as it was.
                    EXPECT_EQ(out, (Matrix{{7.0}}));
                }
            } else {
                Array3 out{{{7.0f}}};
                reader.read3DArrayOf(out, 4, f32Cell, status);
                if (c.admitted) {
                    ASSERT_EQ(out.size(), d0);
                    for (const auto& plane : out) EXPECT_EQ(plane.size(), d1);
                } else {
                    EXPECT_EQ(out, (Array3{{{7.0f}}}));
                }
            }
            EXPECT_EQ(status.code, c.admitted ? 0 : kWarning);
        });
    }
}

// The budget is one per parse: many containers that each pass on their own
// stop once together they would create more than it allows.
TEST(CodecBounds, TheElementBudgetIsSharedByEveryContainerOfAParse) {
    // 40 matrices of 4096 rows of 0 columns in 320 bytes: 163,840 rows,
    // more than 320 + kElementAllowance.
    Bytes stored;
    // Each matrix takes 8 bytes (4096 rows, 0 columns), so 40 of them make a 320-byte stream.
    for (int i = 0; i < 40; ++i) stored = concat({stored, u32be(4096), u32be(0)});
    onBothPaths(stored, [&](tDataReader& reader, const char* path) {
        SCOPED_TRACE(path);
        tStatus status;
        std::uint64_t rows = 0;
        int read = 0;
        // mayContinue ends the loop once a matrix is refused and the warning is set.
        for (; read < 40 && tDataReader::mayContinue(status); ++read) {
            Matrix out;
            reader.readMatrixF64(out, status);
            rows += out.size();
        }
        EXPECT_EQ(status.code, kWarning);
        EXPECT_LE(rows, stored.size() + tDataReader::kElementAllowance);
        // Each admitted matrix is charged in full and a refused one not at all, so the rows read
        // equal the budget rounded down to a multiple of 4096.
        EXPECT_EQ(rows, (stored.size() + tDataReader::kElementAllowance) / 4096 * 4096);
    });
    // A refused shape charges nothing: a later one that fits still reads.
    const Bytes refusedThenFits = concat({u32be(0xffffff00), u32be(0), u32be(3), u32be(0)});
    tDataReader reader(refusedThenFits.data(), refusedThenFits.size());
    tStatus status;
    Matrix out;
    // 0xffffff00 rows exceed the budget, so this read fails with the warning and out stays empty.
    reader.readMatrixF64(out, status);
    EXPECT_EQ(status.code, kWarning);
    EXPECT_TRUE(out.empty());
}

TEST(CodecBounds, ElementsOfNoEncodedSizeAreBoundedByTheElementBudget) {
    // This cell reader consumes nothing and is passed with a minimum size of 0, so only the
    // element budget bounds the count.
    const auto noBytes = [](std::uint8_t&, tDataReader&, tStatus&) {};
    const Bytes fits = u32be(4 + tDataReader::kElementAllowance);
    const Bytes tooMany = u32be(5 + tDataReader::kElementAllowance);
    tStatus status;
    std::vector<std::uint8_t> out;
    tDataReader first(fits.data(), fits.size());
    // A 4-byte stream allows 4 + kElementAllowance elements, which is exactly the count given.
    first.readVectorOf(out, 0, noBytes, status);
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(out.size(), 4u + tDataReader::kElementAllowance);
    // out is refilled with 4 elements to show that the refused read leaves it unchanged. status
    // still holds 0 from the first read.
    out.assign(4, 0);
    tDataReader second(tooMany.data(), tooMany.size());
    second.readVectorOf(out, 0, noBytes, status);
    EXPECT_EQ(status.code, kWarning);
    EXPECT_EQ(out.size(), 4u);
}

// Twelve hostile bytes announcing huge containers fail at once, without
// asking the heap for more than a few bytes.
TEST(CodecBounds, HostileCountsFailFastWithBoundedMemory) {
    const Bytes hostile = hex("ff ff ff ff ff ff ff ff ff ff ff ff");
    struct Case {
        const char* name;
        std::function<bool(tDataReader&, tStatus&)> readUnchanged;
    };
    // Each case reports whether its container is still empty. The first four ff bytes are taken as
    // a count of 0xffffffff, far more than the 8 bytes that remain.
    const std::vector<Case> cases = {
        {"matrix f64",
         [](tDataReader& r, tStatus& s) {
             Matrix out;
             r.readMatrixF64(out, s);
             return out.empty();
         }},
        {"matrix complex",
         [](tDataReader& r, tStatus& s) {
             std::vector<std::vector<std::complex<double>>> out;
             r.readMatrixComplexF64(out, s);
             return out.empty();
         }},
        {"vector f64",
         [](tDataReader& r, tStatus& s) {
             std::vector<double> out;
             r.readVectorF64(out, s);
             return out.empty();
         }},
        {"vector u8",
         [](tDataReader& r, tStatus& s) {
             Bytes out;
             r.readVectorU8(out, s);
             return out.empty();
         }},
        {"vector bool",
         [](tDataReader& r, tStatus& s) {
             std::vector<bool> out;
             r.readVectorBool(out, s);
             return out.empty();
         }},
        {"vector string",
         [](tDataReader& r, tStatus& s) {
             std::vector<qvapal::tBasicString> out;
             r.readVectorString(out, s);
             return out.empty();
         }},
        {"string",
         [](tDataReader& r, tStatus& s) {
             qvapal::tBasicString out;
             r.readString(out, s);
             return out.empty();
         }},
        {"3-D array",
         [](tDataReader& r, tStatus& s) {
             Array3 out;
             r.read3DArrayOf(out, 4, f32Cell, s);
             return out.empty();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        onBothPaths(hostile, [&](tDataReader& reader, const char* path) {
            SCOPED_TRACE(path);
            tStatus status;
            bool unchanged = false;
            std::size_t largest = 0;
            {
                // Requests above 1 MiB are refused, so a reader that sized a container from the
                // count would get bad_alloc instead of exhausting memory.
                auto probe = AllocationProbe::refuseAbove(1 << 20);
                unchanged = c.readUnchanged(reader, status);
                largest = probe.largestRequest();
            }
            EXPECT_TRUE(unchanged);
            // 64 bytes leaves room only for small bookkeeping; no container was sized from the
            // hostile count.
            EXPECT_LE(largest, 64u);
            // The array source reports an unbackable string length as an
            // error; everything else is the end-of-data warning.
            const bool arrayString = !reader.isDirect() && std::string(c.name) == "string";
            EXPECT_EQ(status.code, arrayString ? qvapal::tStatus::kEndOfData : kWarning);
        });
    }
}

// ---------------------------------------------------------------------------
// Loops stop at the first end of data

TEST(CodecLoops, ElementLoopsStopAtTheFirstEndOfData) {
    // A 2 x 2 matrix of strings (4 bytes at least each, so the shape passes
    // the bound) whose first cell announces more bytes than remain.
    const Bytes stored = concat({u32be(2), u32be(2), u32be(100), hex("61 62 63 64 65 66 67 68 69 6a 6b 6c")});
    onBothPaths(stored, [&](tDataReader& reader, const char* path) {
        SCOPED_TRACE(path);
        tStatus status;
        int cellsRead = 0;
        std::vector<std::vector<qvapal::tBasicString>> out;
        // 4 is the minimum cell size. 2 x 2 cells need 16 bytes and exactly 16 follow the shape,
        // so the shape is admitted and out is sized before any cell is read.
        reader.readMatrixOf(out, 4,
                            [&](qvapal::tBasicString& cell, tDataReader& r, tStatus& s) {
                                ++cellsRead;
                                r.readString(cell, s);
                            },
                            status);
        // The first cell announces 100 bytes with only 12 left. The loop stops there, so the other
        // three cells are never read.
        EXPECT_EQ(cellsRead, 1);
        EXPECT_NE(status.code, 0);
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[1].size(), 2u);
    });
}

TEST(CodecLoops, AListAfterAnEarlierWarningIsLeftAlone) {
    // Direct path: a short u64 sets the warning, the count after it is read
    // but the list is not touched.
    const Bytes stored = hex("00 00 00 01 07");
    tDataReader reader(stored.data(), stored.size());
    tStatus status;
    reader.readU64(status);
    ASSERT_EQ(status.code, kWarning);
    Bytes out{9};
    // Count 1 with one byte left would fit, but the warning already set keeps the list at {9}.
    reader.readVectorU8(out, status);
    EXPECT_EQ(out, (Bytes{9}));
}

// ---------------------------------------------------------------------------
// Writers

TEST(CodecWriter, WritesNothingOnceTheStatusIsNegative) {
    // Every write kind, the empty 3-D array included, must produce no output and keep the code
    // when the status is already negative.
    const std::vector<std::function<void(tDataWriter&, tStatus&)>> writes = {
        [](tDataWriter& w, tStatus& s) { w.writeU8(1, s); },
        [](tDataWriter& w, tStatus& s) { w.writeF64(1.0, s); },
        [](tDataWriter& w, tStatus& s) { w.writeString(text("abc"), s); },
        [](tDataWriter& w, tStatus& s) { w.writeVectorU8({1, 2}, s); },
        [](tDataWriter& w, tStatus& s) { w.writeVectorBool({true}, s); },
        [](tDataWriter& w, tStatus& s) { w.writeMatrixF64({{1.0}}, s); },
        [](tDataWriter& w, tStatus& s) { w.writeTimestamp(qv::cmn::AbsTime(1, 2), s); },
        [](tDataWriter& w, tStatus& s) { w.writeEmpty3DArray(s); },
    };
    for (std::size_t i = 0; i < writes.size(); ++i) {
        SCOPED_TRACE(i);
        qvapal::tByteBuffer buffer;
        tDataWriter writer(buffer);
        tStatus status;
        status.setCode(-5, "c", "f", 1);
        writes[i](writer, status);
        EXPECT_EQ(buffer.length(), 0u);
        EXPECT_EQ(status.code, -5);
    }
}

TEST(CodecWriter, AStringWhoseAllocationFailedIsNotWritten) {
    auto value = text("stale");
    value.reserve(qvapal::tBasicString::kMaxSize);  // fails and sets the flag, keeping the text
    ASSERT_TRUE(value.allocationFailed());
    qvapal::tByteBuffer buffer;
    tDataWriter writer(buffer);
    tStatus status;
    // The count and the first string are written before the second string's failed allocation is
    // found. The writer then reports qvapalerr_memoryFull and stops.
    writer.writeVectorString({text("a"), value}, status);
    EXPECT_EQ(status.code, qvapalerr_memoryFull);
    // Only the list count and the first string made it.
    EXPECT_EQ(bytesOf(buffer), hex("00 00 00 02 00 00 00 01 61"));
}

TEST(CodecWriter, BufferGrowsGeometricallyFromOneByte) {
    qvapal::tByteBuffer buffer;
    tDataWriter writer(buffer);
    tStatus status;
    std::vector<std::size_t> capacities;
    for (int i = 0; i < 5; ++i) {
        writer.writeU8(static_cast<std::uint8_t>(i), status);
        capacities.push_back(buffer.capacity());
    }
    // Capacity starts at one byte and doubles when full, so five one-byte writes give capacities
    // 1, 2, 4, 4, 8.
    EXPECT_EQ(capacities, (std::vector<std::size_t>{1, 2, 4, 4, 8}));
}

// Every row must match the first row's length, and every plane the first plane's row count. An
// empty first row or plane fixes that size at 0, so a later non-empty one counts as ragged.
TEST(CodecWriter, RaggedShapesAreRefusedAndNothingIsWritten) {
    struct Case {
        const char* name;
        std::function<void(tDataWriter&, tStatus&)> write;
    };
    const std::vector<Case> cases = {
        {"matrix with a longer second row", [](tDataWriter& w, tStatus& s) { w.writeMatrixF64({{1.0}, {1.0, 2.0}}, s); }},
        {"matrix with a shorter second row", [](tDataWriter& w, tStatus& s) { w.writeMatrixF64({{1.0, 2.0}, {1.0}}, s); }},
        {"matrix whose first row is empty",
         [](tDataWriter& w, tStatus& s) { w.writeMatrixF32({{}, {1.0f}}, s); }},
        {"3-D plane with another row count",
         [](tDataWriter& w, tStatus& s) { w.write3DArrayOf(Array3{{{1.0f}}, {{1.0f}, {2.0f}}}, writeF32Cell, s); }},
        {"3-D row with another length",
         [](tDataWriter& w, tStatus& s) { w.write3DArrayOf(Array3{{{1.0f}, {1.0f, 2.0f}}}, writeF32Cell, s); }},
        {"3-D first plane empty, second not",
         [](tDataWriter& w, tStatus& s) { w.write3DArrayOf(Array3{{}, {{1.0f}}}, writeF32Cell, s); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qvapal::tByteBuffer buffer;
        tDataWriter writer(buffer);
        tStatus status;
        c.write(writer, status);
        EXPECT_EQ(status.code, qvkzl::kErrorSoftwareFault);
        EXPECT_STREQ(status.file, tDataWriter::kSourceFile);
        // The shape is checked before any byte is written, so a refused write leaves the buffer
        // empty.
        EXPECT_EQ(buffer.length(), 0u);
    }
}

}  // namespace
