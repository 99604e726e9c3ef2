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

#include "allocationProbe.h"
#include "recordTestSupport.h"

namespace {

constexpr std::int64_t kTruncated = qvkzl::kErrorCalDataTruncated;

Bytes header(std::uint8_t a, std::uint8_t b, std::uint8_t c) { return Bytes{a, b, c}; }

// Counts and shapes read from flash at every nesting level: each one the
// data cannot hold ends the read as truncated before anything is sized to it.
TEST(SynthesizerRecordClasses, HostileCountsAreRefusedBeforeAllocating) {
    using namespace CalDataC;
    const Bytes huge = u32be(0xFFFFFFF0);
    const Bytes pad(64, 0);
    const Bytes r1 = header(1, 1, 1);
    struct Case {
        const char* name;
        Bytes stored;
        Outcome (*read)(const Bytes& stored, bool direct);
    };
    auto reader = [](auto tag) {
        using R = decltype(tag);
        return +[](const Bytes& stored, bool direct) {
            R record;
            return readInto(record, stored, direct);
        };
    };
    const std::vector<Case> cases = {
        {"common-mode triples", concat({r1, huge, pad}), reader(CommonModeIqInData())},
        {"common-mode table points", concat({r1, u32be(0), u32be(1), u32be(0), huge, pad}),
         reader(IqCommonModeCalData())},
        {"value pair matrix", concat({r1, u32be(0), u32be(0), u32be(1), Bytes(32, 0), huge, huge, pad}),
         reader(AdcInputBufferCurrentStructures())},
        {"value pair matrix of empty rows", concat({r1, u32be(0), u32be(0), u32be(1), Bytes(32, 0), huge, u32be(0), pad}),
         reader(AdcInputBufferCurrentStructures())},
        {"predistortion entries", concat({r1, Bytes(32, 0), huge, pad}), reader(AdcPredistortionMeasData())},
        {"input power entry lists", concat({r1, u32be(0), u32be(0), huge, pad}), reader(LoInPowerConfigTable())},
        {"input power matrix", concat({r1, u32be(0), u32be(0), u32be(1), u32be(1), Bytes(8, 0), huge, huge, pad}),
         reader(LoInPowerConfigTable())},
        {"LO out configurations", concat({header(2, 2, 2), Bytes(32, 0), Bytes(8, 0), huge, pad}),
         reader(LoOutMeas())},
        {"power sensor entries", concat({r1, Bytes(8, 0), u32be(0), huge, pad}), reader(LoPowerSensorMeas())},
        {"settling keys", concat({r1, Bytes(26, 0), huge, pad}), reader(SettlingTime())},
        {"VCO bands", concat({header(4, 4, 4), huge, pad}), reader(VcoConfigTableVcoConfigTable())},
        {"table A lists", concat({header(5, 5, 5), u32be(0), u32be(0), huge, pad}), reader(VirtualSynthGroupBData())},
        {"table B entries", concat({header(5, 5, 5), u32be(0), u32be(0), u32be(0), u32be(1), huge, pad}),
         reader(VirtualSynthGroupBData())},
        {"DDS/DLL byte lists", concat({r1, Bytes(11, 0), u32be(1), Bytes(16, 0), huge, pad}),
         reader(Qv6417DdsDllSettings())},
        {"frequency plan matrix", concat({r1, u32be(0), u32be(0), huge, u32be(0), pad}),
         reader(Qv6417FrequencyPlan())},
        {"IF offsets sub-entries", concat({r1, u32be(1), Bytes(8, 0), huge, pad}), reader(IfOffsetsMapConfigTable())},
        {"delay lists", concat({r1, u32be(0), u32be(0), u32be(1), Bytes(8, 0), huge, pad}),
         reader(SignalPathDelay())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool direct : {true, false}) {
            Outcome read;
            std::size_t largest = 0;
            {
                AllocationProbe probe(1 << 20);
                read = c.read(c.stored, direct);
                largest = probe.largestRequest();
            }
            EXPECT_EQ(read.code, kTruncated);
            EXPECT_LE(largest, 1024u);
        }
    }
}

}  // namespace
