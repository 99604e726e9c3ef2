// Stored records of the LO input and output paths and of the reference
// clock. The system keeps, parses and rewrites them without interpreting
// their fields; the layouts are what binds:
//
//   LoInPowerConfigTable   rev 1  u32 list, f64 list, lists of input power
//                                 entries (f64 and f32 matrices), f64,
//                                 time stamp
//   LoInPowerSystemCal     rev 1  two f64 lists, f64, time stamp
//   LoOutMeas              rev 2  LoOutTable: four CascadeInfo, f64, three
//                                 LoOutConfiguration lists, two flags
//   LoPowerSensorMeas      rev 1  LoPowerSensorTable: i32, i32 list, f64
//                                 list, power sensor entries
//   RefClockMeas           rev 1  RefClockMeasTable: two i32, four f64
//
// Each class names its fields once, in stream order, in fields() (see
// fields.h). LoOutTable, LoOutConfiguration, CascadeInfo, LoPowerSensorTable and
// RefClockMeasTable are element classes: each turns data ending inside it
// into kErrorCalDataTruncated at its own end. The other nested structures
// are plain structures that leave that to the class holding them.
#ifndef CALDATAC_SYNTHESIZERLO_H
#define CALDATAC_SYNTHESIZERLO_H

#include <caldatac/fields.h>
#include <qvcmn/abstime.h>

#include <array>
#include <cstdint>
#include <vector>

namespace CalDataC {

// ---------------------------------------------------------------------------
// LoInPowerConfigTable

// A list of values with a matrix of single-precision values (rows of
// equal length).
struct LoInPowerEntryValues {
    CALDATAC_FIELDS(values, matrix)

    std::vector<double> values;
    std::vector<std::vector<float>> matrix;
};

struct LoInPowerEntry {
    CALDATAC_FIELDS(value, matrix, more)

    double value = 0.0;
    std::vector<std::vector<double>> matrix;
    LoInPowerEntryValues more;
};

// `entryLists` is a list of lists, each with its own count.
struct LoInPowerTable {
    CALDATAC_FIELDS(ids, values, listOf(entryLists))

    std::vector<std::uint32_t> ids;
    std::vector<double> values;
    std::vector<std::vector<LoInPowerEntry>> entryLists;
};

class LoInPowerConfigTable : public iCalData {
    CALDATAC_RECORD(LoInPowerConfigTable, 1, 1)
    CALDATAC_FIELDS(table, value, timeStamp)

    LoInPowerTable table;
    double value = 0.0;
    qv::cmn::AbsTime timeStamp;
};

// ---------------------------------------------------------------------------
// LoInPowerSystemCal

struct LoInPowerSystemCalData {
    CALDATAC_FIELDS(first, second, value, timeStamp)

    std::vector<double> first;
    std::vector<double> second;
    double value = 0.0;
    qv::cmn::AbsTime timeStamp;
};

class LoInPowerSystemCal : public iCalData {
    CALDATAC_RECORD(LoInPowerSystemCal, 1, 1)
    CALDATAC_FIELDS(data)

    LoInPowerSystemCalData data;
};

// ---------------------------------------------------------------------------
// LoOutMeas

class CascadeInfo : public iCalData {
    CALDATAC_ELEMENT(CascadeInfo)
    CALDATAC_FIELDS(id, values)

    std::int32_t id = 0;
    std::vector<std::int32_t> values;
};

class LoOutConfiguration : public iCalData {
    CALDATAC_ELEMENT(LoOutConfiguration)
    CALDATAC_FIELDS(first, lists, last)

    double first = 0.0;
    std::array<std::vector<double>, 3> lists;
    double last = 0.0;
};

struct LoOutConfigurationLists {
    CALDATAC_FIELDS(value, lists)

    double value = 0.0;
    std::array<std::vector<LoOutConfiguration>, 3> lists;
};

class LoOutTable : public iCalData {
    CALDATAC_ELEMENT(LoOutTable)
    CALDATAC_FIELDS(cascades, configurations, firstFlag, secondFlag)

    std::array<CascadeInfo, 4> cascades;
    LoOutConfigurationLists configurations;
    bool firstFlag = false;
    bool secondFlag = false;
};

class LoOutMeas : public iCalData {
    CALDATAC_RECORD(LoOutMeas, 2, 2)
    CALDATAC_FIELDS(table)

    LoOutTable table;
};

// ---------------------------------------------------------------------------
// LoPowerSensorMeas

struct LoPowerSensorCascade {
    CALDATAC_FIELDS(id, values)

    std::int32_t id = 0;
    std::vector<std::int32_t> values;
};

struct LoPowerSensorEntry {
    CALDATAC_FIELDS(frequency, first, second, low, high)

    double frequency = 0.0;
    std::vector<double> first;
    std::vector<double> second;
    double low = 0.0;
    double high = 0.0;
};

struct LoPowerSensorMeasurements {
    CALDATAC_FIELDS(values, entries)

    std::vector<double> values;
    std::vector<LoPowerSensorEntry> entries;
};

class LoPowerSensorTable : public iCalData {
    CALDATAC_ELEMENT(LoPowerSensorTable)
    CALDATAC_FIELDS(cascade, measurements)

    LoPowerSensorCascade cascade;
    LoPowerSensorMeasurements measurements;
};

class LoPowerSensorMeas : public iCalData {
    CALDATAC_RECORD(LoPowerSensorMeas, 1, 1)
    CALDATAC_FIELDS(table)

    LoPowerSensorTable table;
};

// ---------------------------------------------------------------------------
// RefClockMeas

class RefClockMeasTable : public iCalData {
    CALDATAC_ELEMENT(RefClockMeasTable)
    CALDATAC_FIELDS(first, second, values)

    std::int32_t first = 0;
    std::int32_t second = 0;
    std::array<double, 4> values{};
};

class RefClockMeas : public iCalData {
    CALDATAC_RECORD(RefClockMeas, 1, 1)
    CALDATAC_FIELDS(table)

    RefClockMeasTable table;
};

}  // namespace CalDataC

#endif
