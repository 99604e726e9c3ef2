// Shapes whose elements take no bytes, inside records: valid ones read as
// written even when they outnumber the record's bytes; the parse's element
// budget (bytes + kElementAllowance) bounds them over the whole record.
#include <caldatac/gainTables.h>
#include <caldatac/reflectometer.h>
#include <gtest/gtest.h>
#include <qvkzl/errors.h>

#include <vector>

#include "recordTestSupport.h"

namespace {

constexpr std::int64_t kTruncated = qvkzl::kErrorCalDataTruncated;

using CalDataC::GainConfigTableBand;
using CalDataC::RelativeReflectometerCalCoefficientTerm;

// A reflectometer coefficient term: f64, an empty f64 list, then the given
// complex matrix and 3-D array shapes with no cells.
Bytes term(std::uint32_t rows, std::uint32_t columns, std::uint32_t d0, std::uint32_t d1, std::uint32_t d2) {
    return concat({f64be(0.5), u32be(0), u32be(rows), u32be(columns), u32be(d0), u32be(d1), u32be(d2)});
}

// A gain configuration band holding `lists` gain settings, each a matrix of
// `rows` rows of 0 columns, and no responses.
Bytes band(std::uint32_t lists, std::uint32_t rows) {
    Bytes out = concat({u32be(1), u32be(2), u32be(lists)});
    for (std::uint32_t i = 0; i < lists; ++i) out = concat({out, u32be(rows), u32be(0)});
    return concat({out, u32be(0)});
}

constexpr std::uint32_t kAllowance = static_cast<std::uint32_t>(tDataReader::kElementAllowance);

TEST(ZeroWidthShapesInRecords, ReadAsWrittenWithinTheBudgetAndTruncatedBeyondIt) {
    struct Case {
        const char* name;
        Bytes stored;
        bool inBand;        // the band record, else the coefficient term
        bool readsAsWritten;
    };
    const std::vector<Case> cases = {
        {"term: 1000 matrix rows of 0 columns in 32 bytes", term(1000, 0, 0, 0, 0), false, true},
        {"term: 1000 planes of 0 rows", term(0, 0, 1000, 0, 0), false, true},
        {"term: 1 plane of 1000 rows of 0 values", term(0, 0, 1, 1000, 0), false, true},
        {"term: 10 planes of 1000 rows of 0 values", term(0, 0, 10, 1000, 0), false, true},
        {"term: matrix rows beyond the budget", term(32 + kAllowance + 1, 0, 0, 0, 0), false, false},
        {"term: matrix and 3-D array sharing the budget", term(kAllowance, 0, 40, 0, 0), false, false},
        {"band: 8 matrices of 4096 empty rows", band(8, 4096), true, true},
        // 40 matrices of 4096 rows in ~340 bytes pass each on its own; together
        // they would create 163,840 rows.
        {"band: 40 matrices of 4096 empty rows", band(40, 4096), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool direct : {true, false}) {
            SCOPED_TRACE(direct ? "direct" : "array source");
            Outcome read;
            Bytes back;
            if (c.inBand) {
                GainConfigTableBand record;
                read = readInto(record, c.stored, direct);
                if (read.code == 0) back = writeOf(record);
            } else {
                RelativeReflectometerCalCoefficientTerm record;
                read = readInto(record, c.stored, direct);
                if (read.code == 0) back = writeOf(record);
            }
            if (c.readsAsWritten) {
                EXPECT_EQ(read.code, 0);
                EXPECT_EQ(read.consumed, c.stored.size());
                EXPECT_EQ(back, c.stored);
            } else {
                // An element class ends truncated; a plain structure leaves
                // the end-of-data warning to its holder.
                EXPECT_EQ(read.code, c.inBand ? kTruncated : tDataReader::kEndOfDataWarning);
            }
        }
    }
}

}  // namespace
