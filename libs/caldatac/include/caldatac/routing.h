// Stored records that describe the signal routing of a device: filter bands,
// LO path selection, the RF input/output path selection of the group-A
// hardware, and switch handling.
//
// The system keeps, parses and rewrites these records without interpreting
// their fields; the layouts are what binds, so that every stored record is
// read and written back exactly (apart from the header update, and flag
// bytes other than 0 and 1, which are written back as 1):
//
//   FilterBandInfo   revision 1     bands: bandValue (f64), entries: name
//                                   (string), value (f64); label (string)
//   LoPathSelector   revision 2     paths: routes (SingleRoute list), uids,
//                                   firstValue, secondValue (f64), switches
//                                   (SwitchDescription list)
//   QvtolmGroupARfInOutSelector     ids (u16 list), uids, uid, values (i32
//                    revisions 2-3  list), limitEntries, groups, pairValues
//   SwitchHandler    revision 1     uids, configurations: entries (uid, i32
//                                   list), values (i32 list)
//
// QvtolmGroupARfInOutSelector reads revisions 2 and 3 with one layout and
// writes its header as (max(revision, 3), 2, max(highestRevision, 2)), so
// that a reader of revision 2 still reads and writes what it wrote; its own
// write check allows a stored highest revision up to 3.
#ifndef CALDATAC_ROUTING_H
#define CALDATAC_ROUTING_H

#include <caldatac/fields.h>

#include <cstdint>
#include <vector>

namespace CalDataC {

// ---------------------------------------------------------------------------
// FilterBandInfo

struct FilterBandEntry {
    CALDATAC_FIELDS(name, value)

    qvapal::tBasicString name;
    double value = 0.0;
};

struct FilterBand {
    CALDATAC_FIELDS(bandValue, entries)

    double bandValue = 0.0;
    std::vector<FilterBandEntry> entries;
};

class FilterBandInfo : public iCalData {
    CALDATAC_RECORD(FilterBandInfo, 1, 1)
    CALDATAC_FIELDS(bands, label)

    std::vector<FilterBand> bands;
    qvapal::tBasicString label;
};

// ---------------------------------------------------------------------------
// LoPathSelector

// One route of an LO path: two 16-bit values (4 bytes).
class SingleRoute : public iCalData {
    CALDATAC_ELEMENT(SingleRoute)
    SingleRoute() = default;
    SingleRoute(std::uint16_t first, std::uint16_t second) : first(first), second(second) {}
    CALDATAC_FIELDS(first, second)

    std::uint16_t first = 0;
    std::uint16_t second = 0;
};

// One switch of an LO path: the switch's Uid and its setting (4 bytes).
class SwitchDescription : public iCalData {
    CALDATAC_ELEMENT(SwitchDescription)
    SwitchDescription() = default;
    SwitchDescription(const Uid& uid, std::uint8_t setting) : uid(uid), setting(setting) {}
    CALDATAC_FIELDS(uid, setting)

    Uid uid;
    std::uint8_t setting = 0;
};

struct LoPath {
    CALDATAC_FIELDS(routes, uids, firstValue, secondValue, switches)

    std::vector<SingleRoute> routes;
    std::vector<Uid> uids;
    double firstValue = 0.0;
    double secondValue = 0.0;
    std::vector<SwitchDescription> switches;
};

class LoPathSelector : public iCalData {
    CALDATAC_RECORD(LoPathSelector, 2, 2)
    CALDATAC_FIELDS(paths)

    std::vector<LoPath> paths;
};

// ---------------------------------------------------------------------------
// QvtolmGroupARfInOutSelector

struct RfInOutLimitEntry {
    CALDATAC_FIELDS(lowValue, lowFlag, highValue, highFlag, index)

    double lowValue = 0.0;
    bool lowFlag = false;
    double highValue = 0.0;
    bool highFlag = false;
    std::uint16_t index = 0;
};

struct RfInOutPair {
    CALDATAC_FIELDS(first, second)

    std::uint16_t first = 0;
    std::uint16_t second = 0;
};

struct RfInOutList {
    CALDATAC_FIELDS(id, ids)

    std::uint16_t id = 0;
    std::vector<std::uint16_t> ids;
};

struct RfInOutMember {
    CALDATAC_FIELDS(id, pairs, lists)

    std::uint16_t id = 0;
    std::vector<RfInOutPair> pairs;
    std::vector<RfInOutList> lists;
};

struct RfInOutGroup {
    CALDATAC_FIELDS(id, members)

    std::uint16_t id = 0;
    std::vector<RfInOutMember> members;
};

struct RfInOutPairValue {
    CALDATAC_FIELDS(first, second, firstValue, secondValue)

    std::uint16_t first = 0;
    std::uint16_t second = 0;
    double firstValue = 0.0;
    double secondValue = 0.0;
};

class QvtolmGroupARfInOutSelector : public iCalData {
    CALDATAC_RECORD(QvtolmGroupARfInOutSelector, 2, 3)
    CALDATAC_FIELDS(ids, uids, uid, values, limitEntries, groups, pairValues)

    std::vector<std::uint16_t> ids;
    std::vector<Uid> uids;
    Uid uid;
    std::vector<std::int32_t> values;
    std::vector<RfInOutLimitEntry> limitEntries;
    std::vector<RfInOutGroup> groups;
    std::vector<RfInOutPairValue> pairValues;
};

// ---------------------------------------------------------------------------
// SwitchHandler

struct SwitchConfigurationEntry {
    CALDATAC_FIELDS(uid, values)

    Uid uid;
    std::vector<std::int32_t> values;
};

struct SwitchConfiguration {
    CALDATAC_FIELDS(entries, values)

    std::vector<SwitchConfigurationEntry> entries;
    std::vector<std::int32_t> values;
};

class SwitchHandler : public iCalData {
    CALDATAC_RECORD(SwitchHandler, 1, 1)
    CALDATAC_FIELDS(uids, configurations)

    std::vector<Uid> uids;
    std::vector<SwitchConfiguration> configurations;
};

}  // namespace CalDataC

#endif
