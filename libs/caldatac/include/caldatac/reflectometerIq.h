// Stored calibration records of the IQ baseband path: DC offset, impairments
// configuration, gain, AC gain, impedance, vertical ranges, configuration
// policy and ADC input-buffer measurements. They are read, kept and written
// back without interpretation, with one exception: the DC offset record
// converts data of its revision 2 to its revision-3 layout on reading.
//
//   IqDcOffsetScalarCalDataStructure reads 2..3, writes (3, 3, 3): u32 list,
//                                  entries of points (13 x f64; 11 x f64 in
//                                  revision-2 data, which gain two zeros), f64,
//                                  time stamp
//   IqImpairmentsConfigTableIqImpairmentsConfigTable revision 1: u16, then a
//                                  table of bands built from element classes
//   IqGainConfigTable              revision 1: f64 list, list pairs
//   IqAcGainScalarCalDataStructure, IqImpedanceCalDataStructure revision 1:
//                                  one layout (u32 list, scalar entries, f64,
//                                  time stamp)
//   IqInVerticalRange              revision 2: f64 list, flags, f64 list x 2
//   IqOutVerticalRange             revision 1: f64 list, flags x 2, u32 list
//   IqConfigPolicy                 revision 1: entries of items
//   IqAdcInputBufferMeasData       revision 1: u32 list, list pairs, f64 list,
//                                  3 x f64, u32, u8
//
// Flags are written back as 1 or 0 whatever nonzero byte was stored.
#ifndef CALDATAC_REFLECTOMETERIQ_H
#define CALDATAC_REFLECTOMETERIQ_H

#include <caldatac/fields.h>

#include <array>
#include <cstdint>
#include <vector>

namespace CalDataC {

// ---------------------------------------------------------------------------
// IqDcOffsetScalarCalDataStructure

// `values` are values 2 to 13.
struct IqDcOffsetPoint {
    CALDATAC_FIELDS(value, values)

    double value = 0.0;
    std::array<double, 12> values{};
};

struct IqDcOffsetEntry {
    CALDATAC_FIELDS(values, points)

    std::vector<double> values;
    std::vector<IqDcOffsetPoint> points;
};

// Revision-2 forms, only ever held while a record is read; `values` are
// values 2 to 11.
struct IqDcOffsetPointRevision2 {
    CALDATAC_FIELDS(value, values)

    double value = 0.0;
    std::array<double, 10> values{};
};

struct IqDcOffsetEntryRevision2 {
    CALDATAC_FIELDS(values, points)

    std::vector<double> values;
    std::vector<IqDcOffsetPointRevision2> points;
};

// Fills `target` from revision-2 data: the same values, and every point's
// values 12 and 13 zero.
void convertDcOffsetEntry(IqDcOffsetEntry& target, const IqDcOffsetEntryRevision2& source);

// Revision-2 entries are converted on reading: the record only ever holds
// (and writes) revision-3 entries.
class IqDcOffsetScalarCalDataStructure : public iCalData {
    CALDATAC_RECORD(IqDcOffsetScalarCalDataStructure, 2, 3)
    CALDATAC_FIELDS(values,
           readConverted<IqDcOffsetEntryRevision2>(revisionInfo.revision == 2, entries, convertDcOffsetEntry), value,
           timestamp)

    std::vector<std::uint32_t> values;
    std::vector<IqDcOffsetEntry> entries;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;
};

// ---------------------------------------------------------------------------
// IqImpairmentsConfigTableIqImpairmentsConfigTable

class IqImpairmentsConfigTableQCorrections : public iCalData {
    CALDATAC_ELEMENT(IqImpairmentsConfigTableQCorrections)
    CALDATAC_FIELDS(first, second, third)

    double first = 0.0;
    double second = 0.0;
    double third = 0.0;
};

struct IqImpairmentsConfigTableResponseCell {
    CALDATAC_FIELDS(first, second, firstList, secondList)

    double first = 0.0;
    double second = 0.0;
    std::vector<double> firstList;
    std::vector<double> secondList;
};

// `corrections` is a matrix whose every cell is a list of its own length.
class IqImpairmentsConfigTableResponse : public iCalData {
    CALDATAC_ELEMENT(IqImpairmentsConfigTableResponse)
    CALDATAC_FIELDS(first, second, third, shaped<AsMatrix<AsList<>>>(corrections), cells)

    double first = 0.0;
    double second = 0.0;
    double third = 0.0;
    std::vector<std::vector<std::vector<IqImpairmentsConfigTableQCorrections>>> corrections;
    std::vector<std::vector<IqImpairmentsConfigTableResponseCell>> cells;
};

struct IqImpairmentsConfigTableFilterTriple {
    CALDATAC_FIELDS(first, second, third)

    double first = 0.0;
    std::int32_t second = 0;
    double third = 0.0;
};

class IqImpairmentsConfigTableFilterParameters : public iCalData {
    CALDATAC_ELEMENT(IqImpairmentsConfigTableFilterParameters)
    CALDATAC_FIELDS(value, firstTriple, secondTriple)

    double value = 0.0;
    IqImpairmentsConfigTableFilterTriple firstTriple;
    IqImpairmentsConfigTableFilterTriple secondTriple;
};

class IqImpairmentsConfigTableMeasurmentParameter : public iCalData {
    CALDATAC_ELEMENT(IqImpairmentsConfigTableMeasurmentParameter)
    CALDATAC_FIELDS(count, first, second, third, values)

    std::uint32_t count = 0;
    double first = 0.0;
    double second = 0.0;
    double third = 0.0;
    std::vector<double> values;
};

class Settings : public iCalData {
    CALDATAC_ELEMENT(Settings)
    CALDATAC_FIELDS(first, second, third, fourth)

    std::vector<double> first;
    std::vector<double> second;
    std::vector<double> third;
    std::vector<double> fourth;
};

class IqImpairmentsConfigTableBand : public iCalData {
    CALDATAC_ELEMENT(IqImpairmentsConfigTableBand)
    CALDATAC_FIELDS(first, second, third, settings, measurementParameter, filterParameters, response)

    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::uint32_t third = 0;
    std::vector<Settings> settings;
    IqImpairmentsConfigTableMeasurmentParameter measurementParameter;
    IqImpairmentsConfigTableFilterParameters filterParameters;
    IqImpairmentsConfigTableResponse response;
};

class IqImpairmentsConfigTableTable : public iCalData {
    CALDATAC_ELEMENT(IqImpairmentsConfigTableTable)
    CALDATAC_FIELDS(bands, value, timestamp)

    std::vector<IqImpairmentsConfigTableBand> bands;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;
};

class IqImpairmentsConfigTableIqImpairmentsConfigTable : public iCalData {
    CALDATAC_RECORD(IqImpairmentsConfigTableIqImpairmentsConfigTable, 1, 1)
    CALDATAC_FIELDS(value, table)

    std::uint16_t value = 0;
    IqImpairmentsConfigTableTable table;
};

// ---------------------------------------------------------------------------
// IQ gain, AC gain and impedance

struct IqGainPair {
    CALDATAC_FIELDS(first, second)

    std::vector<double> first;
    std::vector<double> second;
};

struct IqGainConfigFields {
    CALDATAC_FIELDS(values, pairs)

    std::vector<double> values;
    std::vector<IqGainPair> pairs;
};

class IqGainConfigTable : public iCalData {
    CALDATAC_RECORD(IqGainConfigTable, 1, 1)
    CALDATAC_FIELDS(data)

    IqGainConfigFields data;
};

struct IqScalarSubEntry {
    CALDATAC_FIELDS(values, first, second)

    std::vector<double> values;
    double first = 0.0;
    double second = 0.0;
};

// The four leading fields of a scalar entry.
struct IqScalarEntryLeading {
    CALDATAC_FIELDS(first, firstFlag, second, secondFlag)

    double first = 0.0;
    bool firstFlag = false;
    double second = 0.0;
    bool secondFlag = false;
};

struct IqScalarEntry {
    CALDATAC_FIELDS(leading, subEntries)

    IqScalarEntryLeading leading;
    std::vector<IqScalarSubEntry> subEntries;
};

struct IqScalarCalFields {
    CALDATAC_FIELDS(values, entries, value, timestamp)

    std::vector<std::uint32_t> values;
    std::vector<IqScalarEntry> entries;
    double value = 0.0;
    qv::cmn::AbsTime timestamp;
};

class IqAcGainScalarCalDataStructure : public iCalData {
    CALDATAC_RECORD(IqAcGainScalarCalDataStructure, 1, 1)
    CALDATAC_FIELDS(data)

    IqScalarCalFields data;
};

class IqImpedanceCalDataStructure : public iCalData {
    CALDATAC_RECORD(IqImpedanceCalDataStructure, 1, 1)
    CALDATAC_FIELDS(data)

    IqScalarCalFields data;
};

// ---------------------------------------------------------------------------
// Vertical ranges, configuration policy, ADC input-buffer data

struct IqInVerticalRangeFields {
    CALDATAC_FIELDS(first, flags, second, third)

    std::vector<double> first;
    std::vector<bool> flags;
    std::vector<double> second;
    std::vector<double> third;
};

class IqInVerticalRange : public iCalData {
    CALDATAC_RECORD(IqInVerticalRange, 2, 2)
    CALDATAC_FIELDS(data)

    IqInVerticalRangeFields data;
};

struct IqOutVerticalRangeFields {
    CALDATAC_FIELDS(values, firstFlags, secondFlags, counts)

    std::vector<double> values;
    std::vector<bool> firstFlags;
    std::vector<bool> secondFlags;
    std::vector<std::uint32_t> counts;
};

class IqOutVerticalRange : public iCalData {
    CALDATAC_RECORD(IqOutVerticalRange, 1, 1)
    CALDATAC_FIELDS(data)

    IqOutVerticalRangeFields data;
};

struct IqConfigPolicyItem {
    CALDATAC_FIELDS(values, value)

    std::vector<double> values;
    double value = 0.0;
};

struct IqConfigPolicyEntry {
    CALDATAC_FIELDS(values, items)

    std::vector<std::uint32_t> values;
    std::vector<IqConfigPolicyItem> items;
};

class IqConfigPolicy : public iCalData {
    CALDATAC_RECORD(IqConfigPolicy, 1, 1)
    CALDATAC_FIELDS(entries)

    std::vector<IqConfigPolicyEntry> entries;
};

struct IqAdcListPair {
    CALDATAC_FIELDS(first, second)

    std::vector<double> first;
    std::vector<double> second;
};

struct IqAdcInputBufferValues {
    CALDATAC_FIELDS(first, second, third, count, byte)

    double first = 0.0;
    double second = 0.0;
    double third = 0.0;
    std::uint32_t count = 0;
    std::uint8_t byte = 0;
};

class IqAdcInputBufferMeasData : public iCalData {
    CALDATAC_RECORD(IqAdcInputBufferMeasData, 1, 1)
    CALDATAC_FIELDS(counts, pairs, values, scalars)

    std::vector<std::uint32_t> counts;
    std::vector<IqAdcListPair> pairs;
    std::vector<double> values;
    IqAdcInputBufferValues scalars;
};

}  // namespace CalDataC

#endif
