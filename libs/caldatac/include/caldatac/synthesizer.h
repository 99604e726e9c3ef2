// Stored records of the synthesizers: settling times, the VCO band table,
// the virtual synthesizer group B data, the settings of the synthesizer
// module's chips, the IF offsets map and the signal path delays. The system
// keeps, parses and rewrites them without interpreting their fields; the
// layouts are what binds:
//
//   FrequencySettling            rev 1  two lists of settling elements
//   SettlingTime                 rev 1  u16, three f64, two paired f64 lists
//   SettlingTimeDelta            rev 1  settling delta elements
//   VcoConfigTableVcoConfigTable rev 4  VcoConfigTableTable: bands, f64,
//                                       time stamp
//   VirtualSynthGroupBData       rev 5  six-value entries, list pairs, lists
//                                       of table A and of table B entries,
//                                       f64 list, four f64, three f64
//   Qv6417DdsDllSettings         rev 1  flags and bytes, DDS/DLL entries, two
//                                       f64 lists, two f64, time stamp
//   Qv6417FrequencyPlan          rev 1  f64 list, u16 list, f64 matrix
//   Lmx2592ConfigTable           rev 1  entries, f64, time stamp, three f64
//   Hmc703Settings               rev 1  entries of an f64 and eight bytes
//   IfOffsetsMapConfigTable      rev 1  map entries, f64, time stamp
//   SignalPathDelay              rev 1  two u32 lists, delay entries
//
// SettlingTime puts its paired lists in ascending order of the first list
// when it reads them out of order, so such a record is written back in that
// order. Each class names its fields once, in stream order, in fields()
// (see fields.h). The VcoConfigTable* classes are element classes, which turn data
// ending inside them into kErrorCalDataTruncated at their own end; the other
// nested structures are plain structures. Flag bytes other than 0 and 1 read
// as true and are written back as 1; u8 values are kept as stored.
#ifndef CALDATAC_SYNTHESIZER_H
#define CALDATAC_SYNTHESIZER_H

#include <caldatac/fields.h>
#include <qvcmn/abstime.h>

#include <array>
#include <cstdint>
#include <vector>

namespace CalDataC {

// ---------------------------------------------------------------------------
// FrequencySettling

struct FrequencySettlingPoint {
    CALDATAC_FIELDS(index, value)

    std::int32_t index = 0;
    double value = 0.0;
};

struct FrequencySettlingElement {
    CALDATAC_FIELDS(id, points, code, setting)

    std::int32_t id = 0;
    std::vector<FrequencySettlingPoint> points;
    std::uint16_t code = 0;
    std::uint8_t setting = 0;
};

class FrequencySettling : public iCalData {
    CALDATAC_RECORD(FrequencySettling, 1, 1)
    CALDATAC_FIELDS(first, second)

    std::vector<FrequencySettlingElement> first;
    std::vector<FrequencySettlingElement> second;
};

// ---------------------------------------------------------------------------
// SettlingTime

// `keys` and `times` are paired element by element: times[i] belongs to
// keys[i].
struct SettlingTimeData {
    CALDATAC_FIELDS(code, values, keys, times)

    std::uint16_t code = 0;
    std::array<double, 3> values{};
    std::vector<double> keys;
    std::vector<double> times;
};

// Puts the pairs (keys[i], times[i]) in ascending order of their keys when
// the keys are not already in order; both lists then have as many elements
// as `keys`. Throws std::out_of_range when the keys need ordering and
// `times` is shorter. NaN keys are placed after every number.
void sortSettlingPoints(SettlingTimeData& data);

// Also after a short read, what was read is put in order.
class SettlingTime : public iCalData {
    CALDATAC_RECORD(SettlingTime, 1, 1)
    CALDATAC_FIELDS(data, afterRead([this] { sortSettlingPoints(data); }))

    SettlingTimeData data;
};

// ---------------------------------------------------------------------------
// SettlingTimeDelta

struct SettlingTimeDeltaElement {
    CALDATAC_FIELDS(value, code, first, second)

    double value = 0.0;
    std::uint16_t code = 0;
    std::vector<double> first;
    std::vector<double> second;
};

class SettlingTimeDelta : public iCalData {
    CALDATAC_RECORD(SettlingTimeDelta, 1, 1)
    CALDATAC_FIELDS(elements)

    std::vector<SettlingTimeDeltaElement> elements;
};

// ---------------------------------------------------------------------------
// VcoConfigTableVcoConfigTable

class VcoConfigTableFreqTable : public iCalData {
    CALDATAC_ELEMENT(VcoConfigTableFreqTable)
    CALDATAC_FIELDS(values)

    std::array<std::uint32_t, 3> values{};
};

class VcoConfigTableResponse : public iCalData {
    CALDATAC_ELEMENT(VcoConfigTableResponse)
    CALDATAC_FIELDS(values, freqTables)

    std::array<double, 3> values{};
    std::vector<VcoConfigTableFreqTable> freqTables;
};

class VcoConfigTableBand : public iCalData {
    CALDATAC_ELEMENT(VcoConfigTableBand)
    CALDATAC_FIELDS(response, values)

    VcoConfigTableResponse response;
    std::array<double, 3> values{};
};

class VcoConfigTableTable : public iCalData {
    CALDATAC_ELEMENT(VcoConfigTableTable)
    CALDATAC_FIELDS(bands, value, timeStamp)

    std::vector<VcoConfigTableBand> bands;
    double value = 0.0;
    qv::cmn::AbsTime timeStamp;
};

class VcoConfigTableVcoConfigTable : public iCalData {
    CALDATAC_RECORD(VcoConfigTableVcoConfigTable, 4, 4)
    CALDATAC_FIELDS(table)

    VcoConfigTableTable table;
};

// ---------------------------------------------------------------------------
// VirtualSynthGroupBData

struct VirtualSynthGroupBSixValues {
    CALDATAC_FIELDS(bytes, words)

    std::array<std::uint8_t, 3> bytes{};
    std::array<std::uint32_t, 3> words{};
};

struct VirtualSynthGroupBListPair {
    CALDATAC_FIELDS(first, second)

    std::vector<double> first;
    std::vector<double> second;
};

struct VirtualSynthGroupBTableAEntry {
    CALDATAC_FIELDS(ids, lists)

    std::vector<std::int32_t> ids;
    std::array<std::vector<double>, 3> lists;
};

struct VirtualSynthGroupBTableBEntry {
    CALDATAC_FIELDS(ids, lists, moreIds)

    std::vector<std::int32_t> ids;
    std::array<std::vector<double>, 2> lists;
    std::vector<std::int32_t> moreIds;
};

struct VirtualSynthGroupBFourValues {
    CALDATAC_FIELDS(values)

    std::array<double, 4> values{};
};

// The table lists are lists of lists, each inner list with its own count.
class VirtualSynthGroupBData : public iCalData {
    CALDATAC_RECORD(VirtualSynthGroupBData, 5, 5)
    CALDATAC_FIELDS(entries, listPairs, listOf(tablesA), listOf(tablesB), values, block, lastValues)

    std::vector<VirtualSynthGroupBSixValues> entries;
    std::vector<VirtualSynthGroupBListPair> listPairs;
    std::vector<std::vector<VirtualSynthGroupBTableAEntry>> tablesA;
    std::vector<std::vector<VirtualSynthGroupBTableBEntry>> tablesB;
    std::vector<double> values;
    VirtualSynthGroupBFourValues block;
    std::array<double, 3> lastValues{};
};

// ---------------------------------------------------------------------------
// Qv6417DdsDllSettings

struct Qv6417DdsDllEntry {
    CALDATAC_FIELDS(values, byteLists, listOf(moreByteLists))

    std::vector<double> values;
    std::array<std::vector<std::uint8_t>, 3> byteLists;
    std::vector<std::vector<std::uint8_t>> moreByteLists;
};

struct Qv6417DdsDllListPair {
    CALDATAC_FIELDS(first, second)

    std::vector<double> first;
    std::vector<double> second;
};

struct Qv6417DdsDllData {
    CALDATAC_FIELDS(flag0, flag1, byte0, flag2, byte1, flag3, byte2, byte3, flag4, flag5, flag6, entries, lists)

    bool flag0 = false;
    bool flag1 = false;
    std::uint8_t byte0 = 0;
    bool flag2 = false;
    std::uint8_t byte1 = 0;
    bool flag3 = false;
    std::uint8_t byte2 = 0;
    std::uint8_t byte3 = 0;
    bool flag4 = false;
    bool flag5 = false;
    bool flag6 = false;
    std::vector<Qv6417DdsDllEntry> entries;
    Qv6417DdsDllListPair lists;
};

class Qv6417DdsDllSettings : public iCalData {
    CALDATAC_RECORD(Qv6417DdsDllSettings, 1, 1)
    CALDATAC_FIELDS(data, first, second, timeStamp)

    Qv6417DdsDllData data;
    double first = 0.0;
    double second = 0.0;
    qv::cmn::AbsTime timeStamp;
};

// ---------------------------------------------------------------------------
// Qv6417FrequencyPlan

// The matrix has rows of equal length.
struct Qv6417FrequencyPlanData {
    CALDATAC_FIELDS(frequencies, settings, matrix)

    std::vector<double> frequencies;
    std::vector<std::uint16_t> settings;
    std::vector<std::vector<double>> matrix;
};

class Qv6417FrequencyPlan : public iCalData {
    CALDATAC_RECORD(Qv6417FrequencyPlan, 1, 1)
    CALDATAC_FIELDS(plan)

    Qv6417FrequencyPlanData plan;
};

// ---------------------------------------------------------------------------
// Lmx2592ConfigTable

struct Lmx2592Entry {
    CALDATAC_FIELDS(frequency, values, first, second, byte0, byte1, moreValues)

    double frequency = 0.0;
    std::vector<double> values;
    double first = 0.0;
    double second = 0.0;
    std::uint8_t byte0 = 0;
    std::uint8_t byte1 = 0;
    std::vector<double> moreValues;
};

struct Lmx2592ThreeValues {
    CALDATAC_FIELDS(values)

    std::array<double, 3> values{};
};

class Lmx2592ConfigTable : public iCalData {
    CALDATAC_RECORD(Lmx2592ConfigTable, 1, 1)
    CALDATAC_FIELDS(entries, value, timeStamp, block)

    std::vector<Lmx2592Entry> entries;
    double value = 0.0;
    qv::cmn::AbsTime timeStamp;
    Lmx2592ThreeValues block;
};

// ---------------------------------------------------------------------------
// Hmc703Settings

struct Hmc703Entry {
    CALDATAC_FIELDS(frequency, bytes)

    double frequency = 0.0;
    std::array<std::uint8_t, 8> bytes{};
};

class Hmc703Settings : public iCalData {
    CALDATAC_RECORD(Hmc703Settings, 1, 1)
    CALDATAC_FIELDS(entries)

    std::vector<Hmc703Entry> entries;
};

// ---------------------------------------------------------------------------
// IfOffsetsMapConfigTable

struct IfOffsetsMapSubEntry {
    CALDATAC_FIELDS(first, second, values)

    double first = 0.0;
    double second = 0.0;
    std::vector<double> values;
};

struct IfOffsetsMapEntry {
    CALDATAC_FIELDS(value, subEntries)

    double value = 0.0;
    std::vector<IfOffsetsMapSubEntry> subEntries;
};

struct IfOffsetsMapTable {
    CALDATAC_FIELDS(entries, value, timeStamp)

    std::vector<IfOffsetsMapEntry> entries;
    double value = 0.0;
    qv::cmn::AbsTime timeStamp;
};

class IfOffsetsMapConfigTable : public iCalData {
    CALDATAC_RECORD(IfOffsetsMapConfigTable, 1, 1)
    CALDATAC_FIELDS(map)

    IfOffsetsMapTable map;
};

// ---------------------------------------------------------------------------
// SignalPathDelay

// `lists` are lists stored one after the other, each with its own count;
// `matrix` is one matrix with rows of equal length.
struct SignalPathDelayEntry {
    CALDATAC_FIELDS(value, listOf(lists), matrix, values)

    double value = 0.0;
    std::vector<std::vector<double>> lists;
    std::vector<std::vector<double>> matrix;
    std::vector<double> values;
};

struct SignalPathDelayData {
    CALDATAC_FIELDS(firstIds, secondIds, entries)

    std::vector<std::uint32_t> firstIds;
    std::vector<std::uint32_t> secondIds;
    std::vector<SignalPathDelayEntry> entries;
};

class SignalPathDelay : public iCalData {
    CALDATAC_RECORD(SignalPathDelay, 1, 1)
    CALDATAC_FIELDS(data)

    SignalPathDelayData data;
};

}  // namespace CalDataC

#endif
