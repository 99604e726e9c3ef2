// What the tests of the leakage and power records share.
#ifndef CALDATAC_TESTS_POWERTABLESTESTSUPPORT_H
#define CALDATAC_TESTS_POWERTABLESTESTSUPPORT_H

#include <caldatac/powerTables.h>
#include <gtest/gtest.h>
#include <qvkzl/errors.h>

#include "recordTestSupport.h"

namespace powertest {

using namespace CalDataC;
using qvapal::tStatus;

// Error codes the power record tests compare read results against.
constexpr std::int64_t kTruncated = qvkzl::kErrorCalDataTruncated;
constexpr std::int64_t kTooOld = qvkzl::kErrorCalDataRevisionTooOld;
constexpr std::int64_t kTooNew = qvkzl::kErrorCalDataRevisionTooNew;

// Builds the three revision bytes that start every record.
inline Bytes header(std::uint8_t a, std::uint8_t b, std::uint8_t c) { return Bytes{a, b, c}; }

// The code a record read of `stored` ends with.
template <class R>
std::int64_t readCode(const Bytes& stored) {
    // Reads into a fresh default record with readInto's default reader mode and keeps only the
    // status code.
    R record;
    return readInto(record, stored).code;
}

// The encoded bytes of an element class on its own.
template <class Element>
Bytes encoded(const Element& element) {
    // Used to measure the size of an element written on its own, such as the 20 and 12 bytes of
    // the empty gain-config elements.
    return writeOf(element);
}

// ---------------------------------------------------------------------------
// Filled records: every list, matrix and nested element holds something, so
// that a cut at any byte falls inside each kind of field once.

inline LeakageConfigTables filledLeakageConfigTables() {
    LeakageConfigTables r;
    r.table.firstList = {1, 2};
    r.table.secondList = {3};
    // Each band list pairs a filled band with a default one, so the data holds both empty and
    // non-empty nested elements.
    LeakageConfigTablesBand band;
    band.firstValue = 1.5;
    band.secondValue = -2.0;
    band.firstList = {7};
    band.secondList = {8, 9};
    LeakageConfigTablesStates states;
    states.first = {0.25};
    states.second = {0.5, 0.75};
    band.states = {states, LeakageConfigTablesStates()};
    band.values = {{{1.0, 2.0}, {3.0, 4.0}}, {{5.0, 6.0}, {7.0, 8.0}}};
    band.lastList = {9.5};
    r.table.bands = {band, LeakageConfigTablesBand()};
    r.table.value = 42.0;
    // A negative first field and a second field with its top and bottom bits set make a sign or
    // width mistake in the time encoding show up.
    r.table.timeStamp = qv::cmn::AbsTime(-5, 0x8000000000000001ull);
    return r;
}

inline LeakageMeasTable filledLeakageMeasTable() {
    LeakageMeasTable r;
    r.table.firstWord = 1;
    // 0xFFFE, -2 and 0xA0B0C0D0 have high bits set, so reading a field with the wrong signedness
    // or width changes its value.
    r.table.secondWord = 0xFFFE;
    r.table.thirdWord = 3;
    r.table.signedValue = -2;
    r.table.unsignedValue = 0xA0B0C0D0;
    LeakageMeasTableBand band;
    LeakageMeasTableSettings settings;
    settings.first = {1.0};
    settings.fourth = {4.0, 4.5};
    band.settings = {settings};
    LeakageMeasTableAdditionalSettings triple;
    triple.first = 1.0;
    triple.second = 2.0;
    triple.third = 3.0;
    // A 2 × 2 grid with one default element, so rows of nested elements mix filled and empty ones.
    band.additionalSettings = {{triple, triple}, {triple, LeakageMeasTableAdditionalSettings()}};
    band.firstList = {0.1};
    band.secondList = {0.2, 0.3};
    LeakageMeasTableLeakage leakage;
    leakage.values = {{1.0, -1.0}};
    band.leakage = {{leakage, LeakageMeasTableLeakage()}};
    r.table.bands = {band, LeakageMeasTableBand()};
    r.table.value = -0.5;
    r.table.timeStamp = qv::cmn::AbsTime(3, 4);
    return r;
}

// Shared by the RfIn and RfOut fillers. A default measurement sits between filled ones, and the
// two rows hold different elements.
inline LeakageMeasTableResponse filledResponse() {
    LeakageMeasTableResponse response;
    response.values = {10.0, 20.0};
    LeakageMeasTableMeasurement one;
    one.values = {{1.0, 2.0}};
    LeakageMeasTableMeasurement two;
    two.values = {{3.0, 4.0}, {5.0, 6.0}};
    response.measurements = {{one, LeakageMeasTableMeasurement(), two}, {two, one, one}};
    return response;
}

inline RfInLeakageMeasTable filledRfInLeakageMeasTable() {
    RfInLeakageMeasTable r;
    r.table.firstCascade.id = 1;
    r.table.firstCascade.uids = {2, 3};
    // The second cascade has an id but no uids, so an empty uid list is covered next to filled
    // ones.
    r.table.secondCascade.id = 4;
    RfInLeakageMeasTableBand band;
    band.firstValue = 1.0;
    band.secondValue = 2.0;
    band.thirdValue = 3.0;
    RfInLeakageMeasTableGainStates states;
    states.first = {1.0};
    states.second = {2.0};
    states.flag = true;
    band.gainStates = {states, RfInLeakageMeasTableGainStates()};
    band.parameters.value = 77;
    band.parameters.values = {7.0};
    band.response = filledResponse();
    band.firstList = {5};
    band.secondList = {6, 7};
    r.table.bands = {band, RfInLeakageMeasTableBand()};
    r.table.value = 9.0;
    r.table.timeStamp = qv::cmn::AbsTime(1, 2);
    return r;
}

inline RfOutLeakageMeasTable filledRfOutLeakageMeasTable() {
    RfOutLeakageMeasTable r;
    r.table.firstCascade.id = 1;
    r.table.firstCascade.uids = {2};
    r.table.secondCascade.id = 3;
    RfOutLeakageMeasTableCascadeEntry entry;
    entry.flag = true;
    entry.range = {1.0, 2.0};
    entry.cascade.id = 5;
    entry.cascade.uids = {6, 7};
    // 0x1234 uses both bytes of its field, so swapped bytes would be caught.
    entry.index = 0x1234;
    r.table.entries = {entry, RfOutLeakageMeasTableCascadeEntry()};
    r.table.thirdCascade.id = 8;
    r.table.thirdCascade.uids = {9};
    RfOutLeakageMeasTableBand band;
    // Fills the five band values with 0.5, 1.5, 2.5, 3.5 and 4.5, so each position holds a
    // different value.
    for (int i = 0; i < 5; ++i) band.values[i] = i + 0.5;
    RfOutLeakageMeasTableGainStates states;
    states.first = {1.0};
    states.third = {3.0};
    states.fourth = {4.0, 4.0};
    states.flag = true;
    band.gainStates = {states};
    band.parameters.signedValue = -2;
    band.parameters.unsignedValue = 3;
    band.parameters.values = {1.0};
    band.response = filledResponse();
    band.firstList = {1};
    band.secondList = {2};
    r.table.bands = {band, RfOutLeakageMeasTableBand()};
    r.table.value = 11.0;
    r.table.timeStamp = qv::cmn::AbsTime(7, 8);
    return r;
}

inline PowerDetectorConfigTable filledPowerDetectorConfigTable() {
    PowerDetectorConfigTable r;
    r.firstValue = 1.0;
    r.setting = 7;
    r.secondValue = 2.0;
    r.values = {3.0, 4.0};
    // A 2 × 3 shape, so swapping rows and columns on read or write would be caught.
    r.matrix = {{1.0, 2.0, 3.0}, {4.0, 5.0, 6.0}};
    r.thirdValue = -1.0;
    r.timeStamp = qv::cmn::AbsTime(9, 10);
    return r;
}

inline PowerDetectorDynamic filledPowerDetectorDynamic() {
    PowerDetectorDynamic r;
    PowerDetectorDynamicEntry entry;
    entry.first = {1.0};
    entry.second = {2.0, 3.0};
    // The third list holds the negative value -2 next to 5.
    entry.third = {-2, 5};
    r.data.entries = {entry, PowerDetectorDynamicEntry()};
    r.data.value = 0.5;
    r.data.uid = Uid(0x1234, 5);
    return r;
}

inline PowerDetectorStatic filledPowerDetectorStatic() {
    PowerDetectorStatic r;
    PowerDetectorStaticEntry entry;
    entry.first = {1.0};
    entry.second = {2.0};
    // The default entry comes first, so an empty entry sits in front of a filled one.
    r.entries = {PowerDetectorStaticEntry(), entry};
    return r;
}

inline PwrSensorGainConfig filledPwrSensorGainConfig() {
    PwrSensorGainConfig r;
    r.data.powerCorrection.values = {1.0};
    // The first matrix is 2 × 1 and the second 1 × 2, so mixing up the two shapes changes the
    // bytes.
    r.data.powerCorrection.firstMatrix = {{1.0}, {2.0}};
    r.data.powerCorrection.secondMatrix = {{3.0, 4.0}};
    r.data.temperatureCoefficients.values = {5.0};
    r.data.temperatureCoefficients.matrix = {{6.0, 7.0}};
    r.data.firstValue = 8.0;
    r.data.timeStamp = qv::cmn::AbsTime(11, 12);
    r.data.secondValue = 9.0;
    return r;
}

inline Ltc5587 filledLtc5587() {
    Ltc5587 r;
    r.data.firstValue = 1.0;
    r.data.secondValue = 2.0;
    // This value appears as the bytes DE AD BE EF in the Ltc5587 layout test.
    r.data.value = 0xDEADBEEF;
    r.data.lists.first = {3.0};
    r.data.lists.second = {4.0, 5.0};
    return r;
}

inline DmmTable filledDmmTable() {
    DmmTable r;
    r.values = {1, 2, 3};
    r.firstPairs = {{1.0, 2.0}};
    r.thirdPairs = {{3.0, 4.0}, {5.0, 6.0}};
    return r;
}

inline DmmCalTable filledDmmCalTable() {
    DmmCalTable r;
    r.values = {1.0};
    // A 2 × 3 matrix of complex values stored as pairs, matching the 16 bytes per value counted in
    // the DmmCalTable test.
    r.firstMatrix = {{{1.0, 2.0}, {3.0, 4.0}, {5.0, 6.0}}, {{7.0, 8.0}, {9.0, 10.0}, {11.0, 12.0}}};
    r.secondMatrix = {{{-1.0, -2.0}}};
    r.value = 2.5;
    r.timeStamp = qv::cmn::AbsTime(13, 14);
    return r;
}

inline DmmUidTable filledDmmUidTable() {
    DmmUidTable r;
    // The second name is empty, so a zero-length text appears in the name list.
    r.names = {text("DMM"), text("")};
    DmmUidTableEntry entry;
    entry.flag = true;
    entry.first = Uid(1, 2);
    entry.value = -3;
    entry.second = Uid(4, 5);
    // A default entry with a zero flag is followed by a filled one with its flag set.
    r.entries = {DmmUidTableEntry(), entry};
    return r;
}

inline FilterElement filledFilterElement() {
    FilterElement r;
    r.data.quads = {{1.0, 2.0, 3.0, 4.0}};
    FilterElementVectorPair pair;
    pair.first = {5.0};
    pair.second = {6.0, 7.0};
    r.data.pairs = {pair, FilterElementVectorPair()};
    // Negative values in both rows check signed 32-bit matrix values.
    r.data.matrix = {{1, -2, 3}, {4, 5, -6}};
    r.data.values = {8.0};
    return r;
}

inline MixerElement filledMixerElement() {
    MixerElement r;
    r.data.values = {1.0, 2.0};
    MixerElementEntry entry;
    entry.first = {3.0};
    entry.pair = {4.0, 5.0};
    entry.fourth = {6.0, 7.0};
    // The second entry is default, so an empty entry follows a filled one.
    r.data.entries = {entry, MixerElementEntry()};
    return r;
}

inline Genericdsa filledGenericdsa() {
    Genericdsa r;
    r.first = {1.0};
    r.second = {2.0, 3.0};
    // The text is followed by a trailing count, so the Genericdsa tests can cut the data exactly
    // at the end of the text.
    r.text = text("attenuator");
    return r;
}

}  // namespace powertest

#endif
