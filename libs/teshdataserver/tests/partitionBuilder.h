// Stored calibration partitions for tests, benchmarks and fuzzers: records
// written with their own classes, put into directory entries and groups,
// and the whole partition written as the device stores it.
#ifndef TESHDATASERVER_TESTS_PARTITIONBUILDER_H
#define TESHDATASERVER_TESTS_PARTITIONBUILDER_H

#include <caldatac/partition.h>
#include <caldatac/recordsGroup.h>
#include <qverr/exception.h>

#include <cstdint>
#include <string>
#include <vector>

namespace partitionbuilder {

using Bytes = std::vector<std::uint8_t>;

// The stored bytes of one record (or of a whole partition).
template <class Record>
Bytes storedBytes(const Record& record) {
    // Serializes the record through its own serialize into a byte buffer, then copies the written
    // bytes out.
    qvapal::tByteBuffer buffer;
    tDataWriter writer(buffer, true);
    record.serialize(writer);
    // Only buffer.length() bytes are taken, which is what the writer produced.
    return Bytes(buffer.data(), buffer.data() + buffer.length());
}

// Assigning with an explicit size keeps any embedded NUL bytes of the text.
inline qvapal::tBasicString textOf(const std::string& text) {
    qvapal::tBasicString out;
    out.assign(text.data(), text.size());
    return out;
}

// One directory entry: the identifier, the data instance and the entry's stored record bytes.
struct Entry {
    CalDataC::Uid uid;
    std::uint8_t dataInstance = 0;
    Bytes bytes;
};

// Entries stored under one record class name, such as the k...Class names below.
struct Group {
    std::string className;
    std::vector<Entry> entries;
};

// Builds the partition with revision 2,2,2 and the given header id. Groups and entries keep the
// order given.
inline CalDataC::Partition partitionOf(const std::vector<Group>& groups, std::uint32_t id = 0) {
    CalDataC::Partition partition;
    partition.revisionInfo = CalDataC::RevisionInfo(2, 2, 2);
    partition.header.id = id;
    for (const Group& g : groups) {
        CalDataC::ConfigDataGroupElement group;
        group.className = textOf(g.className);
        for (const Entry& e : g.entries) {
            CalDataC::ConfigData entry;
            entry.uid = e.uid;
            entry.dataInstance = e.dataInstance;
            // The entry's bytes are copied into the entry's own string, with embedded zeros kept.
            entry.bytes.assign(reinterpret_cast<const char*>(e.bytes.data()), e.bytes.size());
            group.entries.push_back(entry);
        }
        partition.groups.push_back(group);
    }
    return partition;
}

// The same partition as partitionOf, in its stored byte form.
inline Bytes partitionBytes(const std::vector<Group>& groups, std::uint32_t id = 0) {
    return storedBytes(partitionOf(groups, id));
}

// Stored record of the classes the accessors read.
inline Bytes jsonText(const std::string& text) {
    // Each builder sets the record's revision, fills its fields and returns its stored bytes.
    CalDataC::Jsontext record;
    record.revisionInfo = CalDataC::RevisionInfo(1, 1, 1);
    record.text = textOf(text);
    return storedBytes(record);
}

inline Bytes redirect(const std::vector<std::pair<CalDataC::Uid, std::string>>& pairs) {
    CalDataC::Redirect record;
    record.revisionInfo = CalDataC::RevisionInfo(1, 1, 1);
    // Redirect entries keep the order of the given pairs.
    for (const auto& pair : pairs) {
        CalDataC::RedirectEntry entry;
        entry.uid = pair.first;
        entry.className = textOf(pair.second);
        record.entries.push_back(entry);
    }
    return storedBytes(record);
}

inline Bytes calibrationInfo(const std::string& credential, qv::cmn::AbsTime time, std::int32_t intervalMonths,
                             double value = 0.0) {
    CalDataC::CalibrationInfo record;
    record.revisionInfo = CalDataC::RevisionInfo(2, 2, 2);
    record.credential = textOf(credential);
    record.calibrationTime = time;
    record.calibrationValue = value;
    record.calibrationIntervalMonths = intervalMonths;
    return storedBytes(record);
}

// Class names to use as Group::className for records built by the functions above.
constexpr char kJsonTextClass[] = "JsonText Config Data.dqclass";
constexpr char kRedirectClass[] = "Redirect.dqclass";
constexpr char kCalibrationInfoClass[] = "Calibration Info.dqclass";
constexpr char kKeyValuesClass[] = "Key Values Config Data.dqclass";

}  // namespace partitionbuilder

#endif
