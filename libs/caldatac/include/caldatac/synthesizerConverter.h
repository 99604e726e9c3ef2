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
    CALDATAC_RECORD(CommonModeDacData)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(values, setting);
    }

    RevisionInfo revisionInfo;
    std::array<double, 6> values{};
    std::uint8_t setting = 0;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// CommonModeIqInData

// A value with its flag.
struct CommonModeFlaggedValue {
    template <class Io>
    void fields(Io& io) {
        io(value, flag);
    }

    double value = 0.0;
    bool flag = false;
};

// Three (f64, bool) pairs in a row (27 bytes).
struct CommonModeIqInFlaggedTriple {
    template <class Io>
    void fields(Io& io) {
        io(entries);
    }

    std::array<CommonModeFlaggedValue, 3> entries{};
};

struct CommonModeIqInValueList {
    template <class Io>
    void fields(Io& io) {
        io(values, first, second);
    }

    std::vector<double> values;
    double first = 0.0;
    double second = 0.0;
};

class CommonModeIqInData : public iCalData {
    CALDATAC_RECORD(CommonModeIqInData)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(triples, ids, valueLists, values, first, second);
    }

    RevisionInfo revisionInfo;
    std::vector<CommonModeIqInFlaggedTriple> triples;
    std::vector<std::uint32_t> ids;
    std::vector<CommonModeIqInValueList> valueLists;
    std::array<double, 5> values{};
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// CommonModeIqOutData

class CommonModeIqOutData : public iCalData {
    CALDATAC_RECORD(CommonModeIqOutData)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(values, first, second);
    }

    RevisionInfo revisionInfo;
    std::array<double, 7> values{};
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// DigitalPotentiometerCommonModeElement

struct DigitalPotentiometerElement {
    template <class Io>
    void fields(Io& io) {
        io(values, setting);
    }

    std::array<double, 4> values{};
    std::uint32_t setting = 0;
};

class DigitalPotentiometerCommonModeElement : public iCalData {
    CALDATAC_RECORD(DigitalPotentiometerCommonModeElement)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(element);
    }

    RevisionInfo revisionInfo;
    DigitalPotentiometerElement element;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// Dac38J84Component

struct Dac38J84Values {
    template <class Io>
    void fields(Io& io) {
        io(values);
    }

    std::array<float, 3> values{};
};

struct Dac38J84Flag {
    template <class Io>
    void fields(Io& io) {
        io(enabled, value);
    }

    bool enabled = false;
    float value = 0.0f;
};

struct Dac38J84Configuration {
    template <class Io>
    void fields(Io& io) {
        io(levels, flag);
    }

    Dac38J84Values levels;
    Dac38J84Flag flag;
};

class Dac38J84Component : public iCalData {
    CALDATAC_RECORD(Dac38J84Component)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(configuration);
    }

    RevisionInfo revisionInfo;
    Dac38J84Configuration configuration;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// IqCommonModeCalData

// One f64 and a block of five more (48 bytes).
struct IqCommonModeSixDoubles {
    template <class Io>
    void fields(Io& io) {
        io(first, rest);
    }

    double first = 0.0;
    std::array<double, 5> rest{};
};

struct IqCommonModeTableElement {
    template <class Io>
    void fields(Io& io) {
        io(values, points);
    }

    std::vector<double> values;
    std::vector<IqCommonModeSixDoubles> points;
};

class IqCommonModeCalData : public iCalData {
    CALDATAC_RECORD(IqCommonModeCalData)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(ids, tables, value, timeStamp);
    }

    RevisionInfo revisionInfo;
    std::vector<std::uint32_t> ids;
    std::vector<IqCommonModeTableElement> tables;
    double value = 0.0;
    qv::cmn::AbsTime timeStamp;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// AdcInputBufferCurrentStructures

struct AdcInputBufferTwoLists {
    template <class Io>
    void fields(Io& io) {
        io(first, second);
    }

    std::vector<double> first;
    std::vector<double> second;
};

struct AdcInputBufferValuePair {
    template <class Io>
    void fields(Io& io) {
        io(first, second);
    }

    double first = 0.0;
    double second = 0.0;
};

// Every row of `pairs` holds the same number of pairs.
struct AdcInputBufferCurrentEntry {
    template <class Io>
    void fields(Io& io) {
        io(first, second, firstIds, secondIds, listPairs, values, pairs);
    }

    double first = 0.0;
    double second = 0.0;
    std::vector<std::uint32_t> firstIds;
    std::vector<std::uint32_t> secondIds;
    std::vector<AdcInputBufferTwoLists> listPairs;
    std::vector<double> values;
    std::vector<std::vector<AdcInputBufferValuePair>> pairs;
};

struct AdcInputBufferCurrentData {
    template <class Io>
    void fields(Io& io) {
        io(firstIds, secondIds, entries, value, timeStamp);
    }

    std::vector<std::uint32_t> firstIds;
    std::vector<std::uint32_t> secondIds;
    std::vector<AdcInputBufferCurrentEntry> entries;
    double value = 0.0;
    qv::cmn::AbsTime timeStamp;
};

class AdcInputBufferCurrentStructures : public iCalData {
    CALDATAC_RECORD(AdcInputBufferCurrentStructures)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(data);
    }

    RevisionInfo revisionInfo;
    AdcInputBufferCurrentData data;
    std::vector<std::uint8_t> trailingBytes;
};

// ---------------------------------------------------------------------------
// AdcPredistortionMeasData

struct AdcPredistortionListQuadruple {
    template <class Io>
    void fields(Io& io) {
        io(lists);
    }

    std::array<std::vector<double>, 4> lists;
};

struct AdcPredistortionClosing {
    template <class Io>
    void fields(Io& io) {
        io(values, count, setting);
    }

    std::array<double, 3> values{};
    std::uint32_t count = 0;
    std::uint8_t setting = 0;
};

struct AdcPredistortionEntry {
    template <class Io>
    void fields(Io& io) {
        io(first, second, firstIds, secondIds, quadruples, values, value, moreValues, closing);
    }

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
    CALDATAC_RECORD(AdcPredistortionMeasData)
    static constexpr std::uint8_t kMinimumRevision = 1;
    static constexpr std::uint8_t kCurrentRevision = 1;
    template <class Io>
    void fields(Io& io) {
        io(cascades, entries, uids);
    }

    RevisionInfo revisionInfo;
    std::array<CascadeUids, 4> cascades;
    std::vector<AdcPredistortionEntry> entries;
    std::vector<Uid> uids;
    std::vector<std::uint8_t> trailingBytes;
};

}  // namespace CalDataC

#endif
