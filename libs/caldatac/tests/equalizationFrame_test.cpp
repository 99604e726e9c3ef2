// The element classes of the equalization group (the frame rules every
// record shares are tested over the whole registry in recordFrame_test).
#include <caldatac/equalization.h>
#include <caldatac/equalizationMeasurement.h>
#include <caldatac/equalizationTables.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "equalizationTestSupport.h"

namespace {

using namespace eqtest;

// ---------------------------------------------------------------------------
// Element classes: their name, their own codec slots over their empty form,
// and short data ended by the element itself.

struct ElementClass {
    // Expected class name, compared with className() and used as the trace label when a check
    // fails.
    const char* name;
    // Returns getClassName of a default-constructed element.
    std::string (*className)();
    // The test requires this to be non-empty and uses its length as the bound for the truncated
    // prefixes it tries.
    Bytes (*emptyBytes)();  // what a new element writes through serialize
    // Returns the code of the free deserializeCode helper on a fresh element, then serializes that
    // element into writtenBack so a round trip can be compared byte for byte; writtenBack must
    // point to a Bytes.
    std::int64_t (*deserializeCode)(const Bytes& stored, Bytes* writtenBack);
    std::int64_t (*readCode)(const Bytes& stored);  // readFields with a fresh status
};

// Captureless lambdas convert to plain function pointers, so each class's behaviour fits in the
// struct without std::function; E must be default-constructible and provide getClassName and
// serialize.
template <class E>
ElementClass elementClass(const char* name) {
    return ElementClass{
        name,
        [] { return std::string(E().getClassName()); },
        [] { return written([](tDataWriter& w, qvapal::tStatus&) { E().serialize(w); }); },
        [](const Bytes& stored, Bytes* writtenBack) {
            // A fresh element on every call keeps state from leaking between slots or between
            // truncation lengths.
            E element;
            // The global qualifier calls the helper function, not the struct slot of the same
            // name.
            const std::int64_t code = ::deserializeCode(stored, element);
            *writtenBack = written([&](tDataWriter& w, qvapal::tStatus&) { element.serialize(w); });
            return code;
        },
        [](const Bytes& stored) {
            // Only the code is returned; the element is discarded after the read.
            E element;
            return readInto(element, stored).code;
        },
    };
}

// The function-local static is built once on first call and returned by reference, so every test
// shares one table that lives until program end.
const std::vector<ElementClass>& allElementClasses() {
    using namespace CalDataC;
    // The string names repeat the template arguments so the test can check that getClassName
    // reports exactly the type's own name.
    static const std::vector<ElementClass> classes = {
        elementClass<WidebandEqConfigTableTable>("WidebandEqConfigTableTable"),
        elementClass<WidebandEqConfigTableBand>("WidebandEqConfigTableBand"),
        elementClass<WidebandEqConfigTableStates>("WidebandEqConfigTableStates"),
        elementClass<WidebandEqConfigTableFilter>("WidebandEqConfigTableFilter"),
        elementClass<WidebandEqMeasTableTable>("WidebandEqMeasTableTable"),
        elementClass<WidebandEqMeasTableBand>("WidebandEqMeasTableBand"),
        elementClass<WidebandEqMeasTableSettingsSubset>("WidebandEqMeasTableSettingsSubset"),
        elementClass<WidebandEqMeasTableSettings>("WidebandEqMeasTableSettings"),
        elementClass<WidebandEqMeasTableMeasurmentParameter>("WidebandEqMeasTableMeasurmentParameter"),
        elementClass<WidebandEqMeasTableFilterParameters>("WidebandEqMeasTableFilterParameters"),
        elementClass<WidebandEqMeasTableResponse>("WidebandEqMeasTableResponse"),
        elementClass<WidebandEqMeasTableFrequencyOffsetsArray>("WidebandEqMeasTableFrequencyOffsetsArray"),
        elementClass<WidebandEqMeasTableQCorrections>("WidebandEqMeasTableQCorrections"),
        elementClass<TemperatureCorrectionCascadeStateInfo>("TemperatureCorrectionCascadeStateInfo"),
        elementClass<TemperatureCorrectionComponentInfo>("TemperatureCorrectionComponentInfo"),
        elementClass<WidebandEqMeasTablesMeasurements>("WidebandEqMeasTablesMeasurements"),
        elementClass<WidebandEqMeasTablesFrequencyOffsetsArray>("WidebandEqMeasTablesFrequencyOffsetsArray"),
        elementClass<WidebandEqMeasTablesGainStates>("WidebandEqMeasTablesGainStates"),
        elementClass<WidebandEqMeasTablesSettings>("WidebandEqMeasTablesSettings"),
        elementClass<WidebandEqMeasTablesSettingsSubset>("WidebandEqMeasTablesSettingsSubset"),
        elementClass<WidebandEqMeasTablesMeasurementParameters>("WidebandEqMeasTablesMeasurementParameters"),
        elementClass<WidebandEqMeasTablesFreqResponseParameters>("WidebandEqMeasTablesFreqResponseParameters"),
        elementClass<WidebandEqMeasTablesImpairmentParameters>("WidebandEqMeasTablesImpairmentParameters"),
        elementClass<WidebandEqMeasTablesFilterParameters>("WidebandEqMeasTablesFilterParameters"),
        elementClass<WidebandEqMeasTablesResponse>("WidebandEqMeasTablesResponse"),
        elementClass<RfInWidebandEqMeasTableTable>("RfInWidebandEqMeasTableTable"),
        elementClass<RfInWidebandEqMeasTableBand>("RfInWidebandEqMeasTableBand"),
        elementClass<RfInWidebandEqMeasTableResponse>("RfInWidebandEqMeasTableResponse"),
        elementClass<RfOutWidebandEqMeasTableTable>("RfOutWidebandEqMeasTableTable"),
        elementClass<RfOutWidebandEqMeasTableBand>("RfOutWidebandEqMeasTableBand"),
        elementClass<LfFlatnessMeasTableTable>("LfFlatnessMeasTableTable"),
        elementClass<RfFlatnessConfigTableTable>("RfFlatnessConfigTableTable"),
        elementClass<RfFlatnessConfigTableBand>("RfFlatnessConfigTableBand"),
        elementClass<RfFlatnessConfigTableFlatnessSettings>("RfFlatnessConfigTableFlatnessSettings"),
        elementClass<RfFlatnessConfigTableMeasurementParameters>("RfFlatnessConfigTableMeasurementParameters"),
        elementClass<RfFlatnessConfigTableResponse>("RfFlatnessConfigTableResponse"),
        elementClass<RfFlatnessConfigTableData>("RfFlatnessConfigTableData"),
    };
    return classes;
}

// For each class: the name matches, the empty form reads back with code 0 and writes out identical
// bytes, and every shorter prefix fails with kTruncated through both read paths.
TEST(EqualizationElementClasses, NamesCodecSlotsAndShortData) {
    for (const ElementClass& c : allElementClasses()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.className(), c.name);
        const Bytes empty = c.emptyBytes();
        // ASSERT leaves the whole test on failure, so classes after an empty-writing one go
        // unchecked.
        ASSERT_FALSE(empty.empty());
        Bytes back;
        EXPECT_EQ(c.deserializeCode(empty, &back), 0);
        // The round trip must reproduce the exact bytes, not just succeed.
        EXPECT_EQ(back, empty);
        // Every shorter stream: the element itself ends with truncated data.
        for (std::size_t length = 0; length < empty.size(); ++length) {
            SCOPED_TRACE(length);
            const Bytes cut(empty.begin(), empty.begin() + length);
            // readFields on the cut stream must report truncation itself rather than any other
            // error.
            EXPECT_EQ(c.readCode(cut), kTruncated);
            // The full deserialize path must agree with readFields; back is overwritten here and
            // not checked.
            EXPECT_EQ(c.deserializeCode(cut, &back), kTruncated);
        }
    }
}

}  // namespace
