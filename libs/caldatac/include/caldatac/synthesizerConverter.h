// Stored records of the baseband (IQ) converters: the common-mode circuitry
// with its DAC and potentiometer, and the ADC input-buffer current and
// predistortion data. The system keeps, parses and rewrites them without
// interpreting their fields; the layouts are what binds:
//
//   CommonModeDacData            rev 1  six f64, u8
//   CommonModeIqInData           rev 1  flagged triples, u32 list, value
//                                       lists, five f64, two u32
//   CommonModeIqOutData          rev 1  seven f64, two u32
//   DigitalPotentiometerCommonModeElement
//                                rev 1  four f64, u32
//   Dac38J84Component            rev 1  three f32, flag, f32
//   IqCommonModeCalData          rev 1  u32 list, table elements, f64,
//                                       time stamp
//   AdcInputBufferCurrentStructures
//                                rev 1  two u32 lists, buffer current entries
//                                       (with a matrix of value pairs), f64,
//                                       time stamp
//   AdcPredistortionMeasData     rev 1  four CascadeUids, predistortion
//                                       entries, Uid list
//
// Each class names its fields once, in stream order, in fields() (see
// fields.h). Every nested structure here is a plain structure read inline
// by its parent; a short stream is reported as truncated by the record at
// its end.
// Flag bytes other than 0 and 1 read as true and are written back as 1;
// u8 values are kept as stored.
#ifndef CALDATAC_SYNTHESIZERCONVERTER_H
#define CALDATAC_SYNTHESIZERCONVERTER_H

#include <caldatac/fields.h>
#include <qvcmn/abstime.h>

#include <array>
#include <cstdint>
#include <vector>

namespace CalDataC {

// ---------------------------------------------------------------------------
// CommonModeDacData

class CommonModeDacData : public iCalData {
    CALDATAC_RECORD(CommonModeDacData, 1, 1)
    CALDATAC_FIELDS(values, setting)

    std::array<double, 6> values{};
    std::uint8_t setting = 0;
};

// ---------------------------------------------------------------------------
// CommonModeIqInData

// A value with its flag.
struct CommonModeFlaggedValue {
    CALDATAC_FIELDS(value, flag)

    double value = 0.0;
    bool flag = false;
};

// Three (f64, bool) pairs in a row (27 bytes).
struct CommonModeIqInFlaggedTriple {
    CALDATAC_FIELDS(entries)

    std::array<CommonModeFlaggedValue, 3> entries{};
};

struct CommonModeIqInValueList {
    CALDATAC_FIELDS(values, first, second)

    std::vector<double> values;
    double first = 0.0;
    double second = 0.0;
};

class CommonModeIqInData : public iCalData {
    CALDATAC_RECORD(CommonModeIqInData, 1, 1)
    CALDATAC_FIELDS(triples, ids, valueLists, values, first, second)

    std::vector<CommonModeIqInFlaggedTriple> triples;
    std::vector<std::uint32_t> ids;
    std::vector<CommonModeIqInValueList> valueLists;
    std::array<double, 5> values{};
    std::uint32_t first = 0;
    std::uint32_t second = 0;
};

// ---------------------------------------------------------------------------
// CommonModeIqOutData

class CommonModeIqOutData : public iCalData {
    CALDATAC_RECORD(CommonModeIqOutData, 1, 1)
    CALDATAC_FIELDS(values, first, second)

    std::array<double, 7> values{};
    std::uint32_t first = 0;
    std::uint32_t second = 0;
};

// ---------------------------------------------------------------------------
// DigitalPotentiometerCommonModeElement

struct DigitalPotentiometerElement {
    CALDATAC_FIELDS(values, setting)

    std::array<double, 4> values{};
    std::uint32_t setting = 0;
};

class DigitalPotentiometerCommonModeElement : public iCalData {
    CALDATAC_RECORD(DigitalPotentiometerCommonModeElement, 1, 1)
    CALDATAC_FIELDS(element)

    DigitalPotentiometerElement element;
};

// ---------------------------------------------------------------------------
// Dac38J84Component

struct Dac38J84Values {
    CALDATAC_FIELDS(values)

    std::array<float, 3> values{};
};

struct Dac38J84Flag {
    CALDATAC_FIELDS(enabled, value)

    bool enabled = false;
    float value = 0.0f;
};

struct Dac38J84Configuration {
    CALDATAC_FIELDS(levels, flag)

    Dac38J84Values levels;
    Dac38J84Flag flag;
};

class Dac38J84Component : public iCalData {
    CALDATAC_RECORD(Dac38J84Component, 1, 1)
    CALDATAC_FIELDS(configuration)

    Dac38J84Configuration configuration;
};

// ---------------------------------------------------------------------------
// IqCommonModeCalData

// One f64 and a block of five more (48 bytes).
struct IqCommonModeSixDoubles {
    CALDATAC_FIELDS(first, rest)

    double first = 0.0;
    std::array<double, 5> rest{};
};

struct IqCommonModeTableElement {
    CALDATAC_FIELDS(values, points)

    std::vector<double> values;
    std::vector<IqCommonModeSixDoubles> points;
};

class IqCommonModeCalData : public iCalData {
    CALDATAC_RECORD(IqCommonModeCalData, 1, 1)
    CALDATAC_FIELDS(ids, tables, value, timeStamp)

    std::vector<std::uint32_t> ids;
    std::vector<IqCommonModeTableElement> tables;
    double value = 0.0;
    qv::cmn::AbsTime timeStamp;
};

// ---------------------------------------------------------------------------
// AdcInputBufferCurrentStructures

struct AdcInputBufferTwoLists {
    CALDATAC_FIELDS(first, second)

    std::vector<double> first;
    std::vector<double> second;
};

struct AdcInputBufferValuePair {
    CALDATAC_FIELDS(first, second)

    double first = 0.0;
    double second = 0.0;
};

// Every row of `pairs` holds the same number of pairs.
struct AdcInputBufferCurrentEntry {
    CALDATAC_FIELDS(first, second, firstIds, secondIds, listPairs, values, pairs)

    double first = 0.0;
    double second = 0.0;
    std::vector<std::uint32_t> firstIds;
    std::vector<std::uint32_t> secondIds;
    std::vector<AdcInputBufferTwoLists> listPairs;
    std::vector<double> values;
    std::vector<std::vector<AdcInputBufferValuePair>> pairs;
};

struct AdcInputBufferCurrentData {
    CALDATAC_FIELDS(firstIds, secondIds, entries, value, timeStamp)

    std::vector<std::uint32_t> firstIds;
    std::vector<std::uint32_t> secondIds;
    std::vector<AdcInputBufferCurrentEntry> entries;
    double value = 0.0;
    qv::cmn::AbsTime timeStamp;
};

class AdcInputBufferCurrentStructures : public iCalData {
    CALDATAC_RECORD(AdcInputBufferCurrentStructures, 1, 1)
    CALDATAC_FIELDS(data)

    AdcInputBufferCurrentData data;
};

// ---------------------------------------------------------------------------
// AdcPredistortionMeasData

struct AdcPredistortionListQuadruple {
    CALDATAC_FIELDS(lists)

    std::array<std::vector<double>, 4> lists;
};

struct AdcPredistortionClosing {
    CALDATAC_FIELDS(values, count, setting)

    std::array<double, 3> values{};
    std::uint32_t count = 0;
    std::uint8_t setting = 0;
};

struct AdcPredistortionEntry {
    CALDATAC_FIELDS(first, second, firstIds, secondIds, quadruples, values, value, moreValues, closing)

    double first = 0.0;
    double second = 0.0;
    std::vector<std::uint32_t> firstIds;
    std::vector<std::uint32_t> secondIds;
    std::vector<AdcPredistortionListQuadruple> quadruples;
    std::vector<double> values;
    double value = 0.0;
    std::vector<double> moreValues;
    AdcPredistortionClosing closing;
};

class AdcPredistortionMeasData : public iCalData {
    CALDATAC_RECORD(AdcPredistortionMeasData, 1, 1)
    CALDATAC_FIELDS(cascades, entries, uids)

    std::array<CascadeUids, 4> cascades;
    std::vector<AdcPredistortionEntry> entries;
    std::vector<Uid> uids;
};

}  // namespace CalDataC

#endif
