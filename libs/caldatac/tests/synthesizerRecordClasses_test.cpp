// Counts and shapes the data cannot hold in the records of the converter,
// LO, synthesizer, settling-time and delay groups (the frame rules every
// record shares are tested over the whole registry in recordFrame_test).
#include <caldatac/synthesizer.h>
#include <caldatac/synthesizerConverter.h>
#include <caldatac/synthesizerLo.h>
#include <gtest/gtest.h>
#include <qvkzl/errors.h>

#include <algorithm>
#include <string>
#include <vector>

#include "recordTestSupport.h"

namespace {

// The code every hostile case below must end with.
constexpr std::int64_t kTruncated = qvkzl::kErrorCalDataTruncated;

// Three revision bytes. Most records here take 1, 1, 1; the LO output, VCO and virtual synthesizer
// records take their own.
Bytes header(std::uint8_t a, std::uint8_t b, std::uint8_t c) { return Bytes{a, b, c}; }

// Counts and shapes read from flash at every nesting level: each one the
// data cannot hold ends the read as truncated before anything is sized to it.
TEST(SynthesizerRecordClasses, HostileCountsAreRefusedBeforeAllocating) {
    using namespace CalDataC;
    // A count near the 32-bit maximum: even at one byte per element it asks for over four billion
    // bytes.
    const Bytes huge = u32be(0xFFFFFFF0);
    // Zero bytes after the count, so the stream does not end right at it; 64 bytes hold far fewer
    // elements than any huge count asks for.
    const Bytes pad(64, 0);
    const Bytes r1 = header(1, 1, 1);
    // Each prefix walks the layout up to the counted field. For example, "input power matrix"
    // passes empty ids and values lists, one entry list with one entry, and that entry's 8-byte
    // value before the matrix's row and column counts. The cases with zero columns show a huge row
    // count is refused even when each row takes no bytes.
    const std::vector<HostileCount> cases = {
        hostile<CommonModeIqInData>("common-mode triples", concat({r1, huge, pad})),
        hostile<IqCommonModeCalData>("common-mode table points",
                                     concat({r1, u32be(0), u32be(1), u32be(0), huge, pad})),
        hostile<AdcInputBufferCurrentStructures>(
            "value pair matrix", concat({r1, u32be(0), u32be(0), u32be(1), Bytes(32, 0), huge, huge, pad})),
        hostile<AdcInputBufferCurrentStructures>(
            "value pair matrix of empty rows",
            concat({r1, u32be(0), u32be(0), u32be(1), Bytes(32, 0), huge, u32be(0), pad})),
        hostile<AdcPredistortionMeasData>("predistortion entries", concat({r1, Bytes(32, 0), huge, pad})),
        hostile<LoInPowerConfigTable>("input power entry lists", concat({r1, u32be(0), u32be(0), huge, pad})),
        hostile<LoInPowerConfigTable>("input power matrix", concat({r1, u32be(0), u32be(0), u32be(1),
                                                                    u32be(1), Bytes(8, 0), huge, huge, pad})),
        hostile<LoOutMeas>("LO out configurations",
                           concat({header(2, 2, 2), Bytes(32, 0), Bytes(8, 0), huge, pad})),
        hostile<LoPowerSensorMeas>("power sensor entries", concat({r1, Bytes(8, 0), u32be(0), huge, pad})),
        hostile<SettlingTime>("settling keys", concat({r1, Bytes(26, 0), huge, pad})),
        hostile<VcoConfigTableVcoConfigTable>("VCO bands", concat({header(4, 4, 4), huge, pad})),
        hostile<VirtualSynthGroupBData>("table A lists",
                                        concat({header(5, 5, 5), u32be(0), u32be(0), huge, pad})),
        hostile<VirtualSynthGroupBData>(
            "table B entries", concat({header(5, 5, 5), u32be(0), u32be(0), u32be(0), u32be(1), huge, pad})),
        hostile<Qv6417DdsDllSettings>("DDS/DLL byte lists",
                                      concat({r1, Bytes(11, 0), u32be(1), Bytes(16, 0), huge, pad})),
        hostile<Qv6417FrequencyPlan>("frequency plan matrix",
                                     concat({r1, u32be(0), u32be(0), huge, u32be(0), pad})),
        hostile<IfOffsetsMapConfigTable>("IF offsets sub-entries",
                                         concat({r1, u32be(1), Bytes(8, 0), huge, pad})),
        hostile<SignalPathDelay>("delay lists",
                                 concat({r1, u32be(0), u32be(0), u32be(1), Bytes(8, 0), huge, pad})),
    };
    // All cases go through the shared helper with the limit 1024.
    expectHostileCountsTruncatedWithoutLargeAllocations(cases, 1024u);
}

}  // namespace
