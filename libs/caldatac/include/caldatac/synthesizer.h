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
    template <class Io>
    void fields(Io& io) {
        io(index, value);
    }

    std::int32_t index = 0;
    double value = 0.0;
};

struct FrequencySettlingElement {
    template <class Io>
    void fields(Io& io) {
        io(id, points, code, setting);
    }

    std::int32_t id = 0;
    std::vector<FrequencySettlingPoint> points;
    std::uint16_t code = 0;
    std::uint8_t setting = 0;
};

class FrequencySettling : public iCalData {
    CALDATAC_RECORD(FrequencySettling)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(first, second);
    }

    RevisionInfo revisionInfo;
    std::vector<FrequencySettlingElement> first;
    std::vector<FrequencySettlingElement> second;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// SettlingTime

// `keys` and `times` are paired element by element: times[i] belongs to
// keys[i].
struct SettlingTimeData {
    template <class Io>
    void fields(Io& io) {
        io(code, values, keys, times);
    }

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
    CALDATAC_RECORD(SettlingTime)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(data, afterRead([this] { sortSettlingPoints(data); }));
    }

    RevisionInfo revisionInfo;
    SettlingTimeData data;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// SettlingTimeDelta

struct SettlingTimeDeltaElement {
    template <class Io>
    void fields(Io& io) {
        io(value, code, first, second);
    }

    double value = 0.0;
    std::uint16_t code = 0;
    std::vector<double> first;
    std::vector<double> second;
};

class SettlingTimeDelta : public iCalData {
    CALDATAC_RECORD(SettlingTimeDelta)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(elements);
    }

    RevisionInfo revisionInfo;
    std::vector<SettlingTimeDeltaElement> elements;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// VcoConfigTableVcoConfigTable

class VcoConfigTableFreqTable : public iCalData {
    CALDATAC_ELEMENT(VcoConfigTableFreqTable)
    template <class Io>
    void fields(Io& io) {
        io(values);
    }

    std::array<std::uint32_t, 3> values{};
};

class VcoConfigTableResponse : public iCalData {
    CALDATAC_ELEMENT(VcoConfigTableResponse)
    template <class Io>
    void fields(Io& io) {
        io(values, freqTables);
    }

    std::array<double, 3> values{};
    std::vector<VcoConfigTableFreqTable> freqTables;
};

class VcoConfigTableBand : public iCalData {
    CALDATAC_ELEMENT(VcoConfigTableBand)
    template <class Io>
    void fields(Io& io) {
        io(response, values);
    }

    VcoConfigTableResponse response;
    std::array<double, 3> values{};
};

class VcoConfigTableTable : public iCalData {
    CALDATAC_ELEMENT(VcoConfigTableTable)
    template <class Io>
    void fields(Io& io) {
        io(bands, value, timeStamp);
    }

    std::vector<VcoConfigTableBand> bands;
    double value = 0.0;
    qv::cmn::AbsTime timeStamp;
};

class VcoConfigTableVcoConfigTable : public iCalData {
    CALDATAC_RECORD(VcoConfigTableVcoConfigTable)
    static constexpr std::uint8_t kMinimumRevision = 4;
    static constexpr std::uint8_t kCurrentRevision = 4;
    template <class Io>
    void fields(Io& io) {
        io(table);
    }

    RevisionInfo revisionInfo;
    VcoConfigTableTable table;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// VirtualSynthGroupBData

struct VirtualSynthGroupBSixValues {
    template <class Io>
    void fields(Io& io) {
        io(bytes, words);
    }

    std::array<std::uint8_t, 3> bytes{};
    std::array<std::uint32_t, 3> words{};
};

struct VirtualSynthGroupBListPair {
    template <class Io>
    void fields(Io& io) {
        io(first, second);
    }

    std::vector<double> first;
    std::vector<double> second;
};

struct VirtualSynthGroupBTableAEntry {
    template <class Io>
    void fields(Io& io) {
        io(ids, lists);
    }

    std::vector<std::int32_t> ids;
    std::array<std::vector<double>, 3> lists;
};

struct VirtualSynthGroupBTableBEntry {
    template <class Io>
    void fields(Io& io) {
        io(ids, lists, moreIds);
    }

    std::vector<std::int32_t> ids;
    std::array<std::vector<double>, 2> lists;
    std::vector<std::int32_t> moreIds;
};

struct VirtualSynthGroupBFourValues {
    template <class Io>
    void fields(Io& io) {
        io(values);
    }

    std::array<double, 4> values{};
};

// The table lists are lists of lists, each inner list with its own count.
class VirtualSynthGroupBData : public iCalData {
    CALDATAC_RECORD(VirtualSynthGroupBData)
    static constexpr std::uint8_t kMinimumRevision = 5;
    static constexpr std::uint8_t kCurrentRevision = 5;
    template <class Io>
    void fields(Io& io) {
        io(entries, listPairs, listOf(tablesA), listOf(tablesB), values, block, lastValues);
    }

    RevisionInfo revisionInfo;
    std::vector<VirtualSynthGroupBSixValues> entries;
    std::vector<VirtualSynthGroupBListPair> listPairs;
    std::vector<std::vector<VirtualSynthGroupBTableAEntry>> tablesA;
    std::vector<std::vector<VirtualSynthGroupBTableBEntry>> tablesB;
    std::vector<double> values;
    VirtualSynthGroupBFourValues block;
    std::array<double, 3> lastValues{};
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// Qv6417DdsDllSettings

struct Qv6417DdsDllEntry {
    template <class Io>
    void fields(Io& io) {
        io(values, byteLists, listOf(moreByteLists));
    }

    std::vector<double> values;
    std::array<std::vector<std::uint8_t>, 3> byteLists;
    std::vector<std::vector<std::uint8_t>> moreByteLists;
};

struct Qv6417DdsDllListPair {
    template <class Io>
    void fields(Io& io) {
        io(first, second);
    }

    std::vector<double> first;
    std::vector<double> second;
};

struct Qv6417DdsDllData {
    template <class Io>
    void fields(Io& io) {
        io(flag0, flag1, byte0, flag2, byte1, flag3, byte2, byte3, flag4, flag5, flag6, entries, lists);
    }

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
    CALDATAC_RECORD(Qv6417DdsDllSettings)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(data, first, second, timeStamp);
    }

    RevisionInfo revisionInfo;
    Qv6417DdsDllData data;
    double first = 0.0;
    double second = 0.0;
    qv::cmn::AbsTime timeStamp;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// Qv6417FrequencyPlan

// The matrix has rows of equal length.
struct Qv6417FrequencyPlanData {
    template <class Io>
    void fields(Io& io) {
        io(frequencies, settings, matrix);
    }

    std::vector<double> frequencies;
    std::vector<std::uint16_t> settings;
    std::vector<std::vector<double>> matrix;
};

class Qv6417FrequencyPlan : public iCalData {
    CALDATAC_RECORD(Qv6417FrequencyPlan)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(plan);
    }

    RevisionInfo revisionInfo;
    Qv6417FrequencyPlanData plan;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// Lmx2592ConfigTable

struct Lmx2592Entry {
    template <class Io>
    void fields(Io& io) {
        io(frequency, values, first, second, byte0, byte1, moreValues);
    }

    double frequency = 0.0;
    std::vector<double> values;
    double first = 0.0;
    double second = 0.0;
    std::uint8_t byte0 = 0;
    std::uint8_t byte1 = 0;
    std::vector<double> moreValues;
};

struct Lmx2592ThreeValues {
    template <class Io>
    void fields(Io& io) {
        io(values);
    }

    std::array<double, 3> values{};
};

class Lmx2592ConfigTable : public iCalData {
    CALDATAC_RECORD(Lmx2592ConfigTable)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(entries, value, timeStamp, block);
    }

    RevisionInfo revisionInfo;
    std::vector<Lmx2592Entry> entries;
    double value = 0.0;
    qv::cmn::AbsTime timeStamp;
    Lmx2592ThreeValues block;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// Hmc703Settings

struct Hmc703Entry {
    template <class Io>
    void fields(Io& io) {
        io(frequency, bytes);
    }

    double frequency = 0.0;
    std::array<std::uint8_t, 8> bytes{};
};

class Hmc703Settings : public iCalData {
    CALDATAC_RECORD(Hmc703Settings)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(entries);
    }

    RevisionInfo revisionInfo;
    std::vector<Hmc703Entry> entries;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// IfOffsetsMapConfigTable

struct IfOffsetsMapSubEntry {
    template <class Io>
    void fields(Io& io) {
        io(first, second, values);
    }

    double first = 0.0;
    double second = 0.0;
    std::vector<double> values;
};

struct IfOffsetsMapEntry {
    template <class Io>
    void fields(Io& io) {
        io(value, subEntries);
    }

    double value = 0.0;
    std::vector<IfOffsetsMapSubEntry> subEntries;
};

struct IfOffsetsMapTable {
    template <class Io>
    void fields(Io& io) {
        io(entries, value, timeStamp);
    }

    std::vector<IfOffsetsMapEntry> entries;
    double value = 0.0;
    qv::cmn::AbsTime timeStamp;
};

class IfOffsetsMapConfigTable : public iCalData {
    CALDATAC_RECORD(IfOffsetsMapConfigTable)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(map);
    }

    RevisionInfo revisionInfo;
    IfOffsetsMapTable map;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// SignalPathDelay

// `lists` are lists stored one after the other, each with its own count;
// `matrix` is one matrix with rows of equal length.
struct SignalPathDelayEntry {
    template <class Io>
    void fields(Io& io) {
        io(value, listOf(lists), matrix, values);
    }

    double value = 0.0;
    std::vector<std::vector<double>> lists;
    std::vector<std::vector<double>> matrix;
    std::vector<double> values;
};

struct SignalPathDelayData {
    template <class Io>
    void fields(Io& io) {
        io(firstIds, secondIds, entries);
    }

    std::vector<std::uint32_t> firstIds;
    std::vector<std::uint32_t> secondIds;
    std::vector<SignalPathDelayEntry> entries;
};

class SignalPathDelay : public iCalData {
    CALDATAC_RECORD(SignalPathDelay)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(data);
    }

    RevisionInfo revisionInfo;
    SignalPathDelayData data;
    std::vector<std::uint8_t> trailingBytes;
};

}  // namespace CalDataC

#endif
